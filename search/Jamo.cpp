/*
 * Works out at compile time which key codes type each Hangul letter on the two-set keyboard. The
 * key strings are turned into codes once, and the tables for initial, medial and final letters are
 * picked from that result, so they cannot disagree with it. The functions at the end only hand out
 * these constant tables or look a letter up in them.
 */
#include "search/Jamo.h"

namespace Jamo {

namespace {

// Rows must stay in code point order without gaps, since look-ups index by letter minus
// firstLetter. Compound letters take two keys: ㄳ is "rt".
constexpr std::array<std::string_view, letterCount> keyTable {
    "r", "R", "rt", "s", "sw", "sg", "e", "E", "f", "fr", "fa", "fq", "ft", "fx", "fv", "fg", // ㄱ … ㅀ
    "a", "q", "Q", "qt", "t", "T", "d", "w", "W", "c", "z", "x", "v", "g",           // ㅁ … ㅎ
    "k", "o", "i", "O", "j", "p", "u", "P", "h", "hk", "ho", "hl", "y",               // ㅏ … ㅛ
    "n", "nj", "np", "nl", "b", "m", "ml", "l",                                       // ㅜ … ㅣ
};

constexpr KeyCodes toCodes(std::string_view keys)
{
    KeyCodes result;
    for (char c : keys)
        result.bytes[result.size++] = char(keyCode(c));
    return result;
}

constexpr std::array<KeyCodes, letterCount> codeTable = [] {
    std::array<KeyCodes, letterCount> table {};
    for (int i = 0; i < letterCount; ++i)
        table[i] = toCodes(keyTable[i]);
    return table;
}();

constexpr KeyCodes codesOf(char16_t letter) { return codeTable[letter - firstLetter]; }

template <std::size_t N>
constexpr std::array<KeyCodes, N> codesOf(std::u16string_view letters)
{
    std::array<KeyCodes, N> table {};
    for (std::size_t i = 0; i < N; ++i)
        table[i] = codesOf(letters[i]);
    return table;
}

constexpr std::array<KeyCodes, 19> initialCodes = codesOf<19>(u"ㄱㄲㄴㄷㄸㄹㅁㅂㅃㅅㅆㅇㅈㅉㅊㅋㅌㅍㅎ");

// One byte is enough here because no initial needs two keys: even ㄲ is a single shifted key.
constexpr std::array<char, 19> initialTable = [] {
    std::array<char, 19> table {};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = initialCodes[i].bytes[0];
    return table;
}();

constexpr std::array<KeyCodes, 21> medialTable = codesOf<21>(u"ㅏㅐㅑㅒㅓㅔㅕㅖㅗㅘㅙㅚㅛㅜㅝㅞㅟㅠㅡㅢㅣ");

// Slot 0 stays empty for a syllable without a final, so letters move up by one: ㄺ, at 8 in the
// string, lands at 9. ㄸ, ㅃ and ㅉ are missing because they never end a syllable.
constexpr std::array<KeyCodes, 28> finalTable = [] {
    const std::array<KeyCodes, 27> letters = codesOf<27>(u"ㄱㄲㄳㄴㄵㄶㄷㄹㄺㄻㄼㄽㄾㄿㅀㅁㅂㅄㅅㅆㅇㅈㅊㅋㅌㅍㅎ");
    std::array<KeyCodes, 28> table {};
    for (std::size_t i = 0; i < letters.size(); ++i)
        table[i + 1] = letters[i];
    return table;
}();

// Compound vowels need no entry, as both their keys are listed: ㅢ is M then L. 6 and 7 are the
// shifted ㅒ and ㅖ.
constexpr std::array<char, 14> vowelCodes { 'K', 'O', 'I', 'J', 'P', 'U', 'H', 'Y', 'N', 'B', 'M', 'L', 6, 7 };

constexpr std::array<bool, 256> vowelTable = [] {
    std::array<bool, 256> table {};
    for (char c : vowelCodes)
        table[quint8(c)] = true;
    return table;
}();

constexpr std::string_view initialBytes { initialTable.data(), initialTable.size() };
static_assert(initialBytes == std::string_view { "R\4SE\3FAQ\1T\5DW\2CZXVG", 19 });
static_assert(codesOf(u'ㄳ').view() == "RT" && codesOf(u'ㅢ').view() == "ML");
static_assert(medialTable[3].view() == "\6" && medialTable[7].view() == "\7");
static_assert(finalTable[0].size == 0 && finalTable[9].view() == "FR" && finalTable[27].view() == "G");

} // namespace

const std::array<std::string_view, letterCount>& keys() { return keyTable; }
const std::array<KeyCodes, letterCount>& codes() { return codeTable; }

std::string_view codes(char32_t letter)
{
    // Unlike codesOf, this takes any character, so the range is checked before indexing; others
    // give an empty view.
    if (letter < firstLetter || letter > lastLetter)
        return {};
    return codeTable[letter - firstLetter].view();
}

const std::array<char, 19>& initials() { return initialTable; }
const std::array<KeyCodes, 21>& medials() { return medialTable; }
const std::array<KeyCodes, 28>& finals() { return finalTable; }

const std::array<char, 14>& vowels() { return vowelCodes; }
bool isVowel(quint8 code) { return vowelTable[code]; }

} // namespace Jamo
