#pragma once

#include <QtGlobal>

#include <array>
#include <string_view>

// The fixed letter tables of the 2-set Korean keyboard, in key codes: an unshifted letter key
// is its upper-case ASCII letter (65 to 90); the seven keys whose shifted form types another
// letter are the bytes 1 to 7, by their position in `shifted`. Pure data: every table is a
// compile-time constant, so first use from several threads at once needs no guard.
namespace Jamo {

// The keys whose shifted form types a different letter: Shift+Q is key code 1 … Shift+P is 7.
inline constexpr std::string_view shifted { "QWERTOP" };

// The Hangul compatibility letters U+3131 ㄱ to U+3163 ㅣ, which `keys` and `codes` cover.
inline constexpr char32_t firstLetter = 0x3131;
inline constexpr char32_t lastLetter = 0x3163;
inline constexpr int letterCount = int(lastLetter - firstLetter + 1);

// One or two key codes: what one letter, one vowel or one final consonant is typed as.
struct KeyCodes {
    char bytes[2] {};
    quint8 size { 0 };

    constexpr std::string_view view() const { return { bytes, size }; }
    friend constexpr bool operator==(const KeyCodes&, const KeyCodes&) = default;
};

// The key code of an ASCII character, or -1 when it has none: a letter of `shifted` in upper
// case gives its 1-based position there, any other ASCII letter its upper-case form.
constexpr int keyCode(char c)
{
    for (std::size_t i = 0; i < shifted.size(); ++i) {
        if (shifted[i] == c)
            return int(i + 1);
    }
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 'A';
    if (c >= 'A' && c <= 'Z')
        return c;
    return -1;
}

// The key string that types each compatibility letter, as printed on the keys: lower case for an
// unshifted key, upper case for a shifted one. Index 0 is ㄱ (U+3131).
const std::array<std::string_view, letterCount>& keys();

// `keys` with every key string turned byte by byte into key codes.
const std::array<KeyCodes, letterCount>& codes();

// The key codes of one compatibility letter; empty for any other scalar.
std::string_view codes(char32_t letter);

// The syllable tables in the Unicode orders of leading consonants (19), vowels (21) and trailing
// consonants (28, index 0 being no final).
const std::array<char, 19>& initials();
const std::array<KeyCodes, 21>& medials();
const std::array<KeyCodes, 28>& finals();

// The 14 vowel key codes: the letters of "KOIJPUHYNBML" and the bytes 6 and 7 (ㅒ, ㅖ).
const std::array<char, 14>& vowels();
bool isVowel(quint8 code);

// Any key code: 65 to 90 or 1 to 7.
constexpr bool isKeyCode(quint8 b) { return (b >= 'A' && b <= 'Z') || (b >= 1 && b <= 7); }

// A key code that is not a vowel.
inline bool isConsonant(quint8 b) { return isKeyCode(b) && !isVowel(b); }

} // namespace Jamo
