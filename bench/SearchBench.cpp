// One keystroke's search over a large history, against the naive QString::contains scan and
// against the raw memory pass over the same key bytes; and the cost of building every key.
//
// The history is synthetic and deterministic: Korean prose, English prose, code, URLs, file lists
// and mixed text, from a few characters to several kilobytes, so that figures compare between runs.

#include "BenchRandom.h"
#include "search/HistorySearch.h"
#include "search/SearchKey.h"

#include <benchmark/benchmark.h>

#include <QList>
#include <QString>

#include <atomic>
#include <cstring>

// Counts heap allocations in this process, so that a search can show that it allocates per search
// and not per entry. Qt's containers allocate through malloc, so operator new would miss them.
// Under a sanitizer, which brings its own allocator, the count is left out (shown as -1).
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define SORVEL_BENCH_NO_MALLOC_COUNT 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SORVEL_BENCH_NO_MALLOC_COUNT 1
#endif

// Only the difference around a search is used, so relaxed ordering is enough. The counter covers
// the whole process: an allocation by another thread during a search would be counted too.
static std::atomic<long> g_allocations { 0 };
#if !defined(SORVEL_BENCH_NO_MALLOC_COUNT)
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* __libc_calloc(size_t, size_t);
// A definition in the program takes precedence over the C library's, so calls from shared
// libraries such as Qt arrive here as well. The body must not allocate, or it would call itself.
// free() needs no counterpart, since the blocks still come from glibc's own allocator.
extern "C" void* malloc(size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
// Counts each call, also one that only resizes a block in place, so a container growing step by
// step shows up as several allocations.
extern "C" void* realloc(void* p, size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
extern "C" void* calloc(size_t n, size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
constexpr bool countsAllocations = true;
#else
constexpr bool countsAllocations = false;
#endif

namespace {

using Random = BenchRandom;

const char16_t* const koreanWords[] = {
    u"한국어", u"사전", u"오늘", u"회의", u"자료", u"정리", u"보고서", u"일정", u"확인", u"부탁드립니다",
    u"감사합니다", u"안녕하세요", u"프로젝트", u"서버", u"설정", u"변경", u"배포", u"문서", u"검토",
    u"내일", u"오후", u"세시", u"까지", u"주소", u"전화번호", u"고객", u"요청", u"사항", u"반영",
    u"했습니다", u"입니다", u"그리고", u"하지만", u"때문에", u"새로운", u"기능", u"추가", u"수정",
    u"관리", u"운영", u"데이터", u"분석", u"결과", u"공유", u"드립니다", u"메일", u"첨부", u"파일",
    u"계약서", u"견적", u"금액", u"원", u"주문", u"배송", u"완료", u"예정", u"담당자", u"연락",
    u"점심", u"맛집", u"커피", u"사진", u"여행", u"비행기", u"예약", u"호텔", u"숙소", u"까치",
    u"닭갈비", u"떡볶이", u"읽기", u"앉아서", u"많이", u"없습니다", u"괜찮아요", u"값", u"뷁",
};

const char16_t* const englishWords[] = {
    u"the", u"meeting", u"report", u"please", u"review", u"attached", u"document", u"before",
    u"Friday", u"thanks", u"server", u"deploy", u"configuration", u"update", u"release", u"notes",
    u"customer", u"request", u"invoice", u"payment", u"schedule", u"tomorrow", u"afternoon",
    u"and", u"with", u"for", u"this", u"that", u"from", u"will", u"have", u"been", u"Hello",
    u"World", u"project", u"budget", u"quarter", u"Seoul", u"Busan", u"office", u"address",
    u"password", u"reset", u"link", u"below", u"error", u"warning", u"build", u"failed", u"passed",
};

const char16_t* const codeLines[] = {
    u"for (int i = 0; i < count; ++i) {",
    u"    if (items[i].isPinned) continue;",
    u"return std::nullopt;",
    u"const auto result = store.search(query);",
    u"def parse(text: str) -> list[str]:",
    u"    return [p for p in text.split() if p]",
    u"SELECT id, text, date FROM items WHERE pinned = 1 ORDER BY date DESC;",
    u"git commit -m \"Fix the search\" -- search/",
    u"console.log(`검색 결과: ${results.length}`);",
    u"}",
    u"#include <QString>",
    u"let config = { port: 8080, host: \"localhost\" };",
    u"// TODO: 한글 초성 검색 확인",
    u"export PATH=$HOME/.local/bin:$PATH",
};

const char16_t* const hosts[] = {
    u"https://www.naver.com", u"https://github.com", u"https://docs.qt.io", u"https://news.example.kr",
    u"https://mail.google.com", u"http://192.168.0.1", u"https://ko.wikipedia.org",
};

const char16_t* const pathParts[] = {
    u"home", u"user", u"문서", u"다운로드", u"사진", u"projects", u"sorvel", u"src", u"2024",
    u"보고서", u"backup", u"images", u"회의록", u"invoice",
};

const char16_t* const extensions[] = { u".txt", u".pdf", u".png", u".hwp", u".docx", u".cpp", u".md", u".zip" };

// Mixed text is two thirds Korean words.
enum class Language { korean, english, mixed };

// Appends until the target is reached, so the result may exceed it by the last word and its
// separator. A string already long enough is left as it is.
void words(Random& r, QString& out, int targetLength, Language language)
{
    while (out.size() < targetLength) {
        const bool useKorean = language == Language::mixed ? r.below(3) != 0 : language == Language::korean;
        out += useKorean ? QString::fromUtf16(r.pick(koreanWords)) : QString::fromUtf16(r.pick(englishWords));
        // Eight of twelve words are followed by a plain space; the rest get a full stop, a comma,
        // a line break or a number in equal shares. The number is joined to the word, as in
        // "server42 ", so terms also occur without a word boundary.
        switch (r.below(12)) {
        case 0: out += u". "_qs; break;
        case 1: out += u", "_qs; break;
        case 2: out += u'\n'; break;
        case 3: out += QString::number(r.below(10000)); out += u' '; break;
        default: out += u' '; break;
        }
    }
}

QString url(Random& r)
{
    QString s = QString::fromUtf16(r.pick(hosts));
    // The number of segments, 1 to 4, is drawn once in the loop header. Segments are lowered
    // because the word list also holds capitalised names.
    for (int i = 0, n = 1 + r.below(4); i < n; ++i)
        s += u'/' + QString::fromUtf16(r.pick(englishWords)).toLower();
    if (r.below(2))
        s += u"?id="_qs + QString::number(r.next() % 1000000) + u"&q=%ED%95%9C%EA%B5%AD"_qs;
    return s;
}

QString path(Random& r)
{
    QString s;
    // Two to five folders, then a file name built from a word, a number and an extension, such as
    // /home/문서/보고서_42.pdf.
    for (int i = 0, n = 2 + r.below(4); i < n; ++i)
        s += u'/' + QString::fromUtf16(r.pick(pathParts));
    s += u'/' + QString::fromUtf16(r.pick(koreanWords)) + u'_' + QString::number(r.below(100)) + QString::fromUtf16(r.pick(extensions));
    return s;
}

// From a few characters to several kilobytes: most copies are short, a few are whole documents.
int length(Random& r)
{
    // Of 100 buckets, 55 give 3 to 62 characters, 30 give 60 to 559, 12 give 500 to 2999 and 3
    // give 3000 to 8999. The average target is near 500, and the rare long entries supply most of
    // the text.
    const int bucket = r.below(100);
    if (bucket < 55)
        return 3 + r.below(60);
    if (bucket < 85)
        return 60 + r.below(500);
    if (bucket < 97)
        return 500 + r.below(2500);
    return 3000 + r.below(6000);
}

QString entry(Random& r)
{
    // Drawn before the kind is known, even for the URL and image kinds that ignore it.
    const int target = length(r);
    QString s;
    // Of ten entries on average three are Korean prose, two English, and one each is mixed text,
    // code, a URL, a list of paths or an image's size.
    switch (r.below(10)) {
    case 0:
    case 1:
    case 2:
        words(r, s, target, Language::korean);
        break;
    case 3:
    case 4:
        words(r, s, target, Language::english);
        break;
    case 5:
        words(r, s, target, Language::mixed);
        break;
    case 6:
        while (s.size() < target)
            s += QString::fromUtf16(r.pick(codeLines)) + u'\n';
        break;
    case 7: s = url(r); break;
    case 8:
        s = path(r);
        // Path lists stop at a quarter of the target; a target below four divides to less than one
        // path, so the single path stays.
        while (s.size() < target / 4)
            s += u'\n' + path(r);
        break;
    case 9: s = u"이미지 "_qs + QString::number(1 + r.below(4000)) + u"×"_qs + QString::number(1 + r.below(3000)); break;
    }
    return s;
}

// Benchmarks index the history up to their argument without a check, so no argument in sizes() may
// exceed this.
constexpr qsizetype largest = 300'000;

// Built once for the largest size; smaller histories are its first entries.
struct History {
    QList<QString> texts;
    QList<SearchKey> keys;
    // Sums the searchable bytes of the first count keys. It is called after the timing loops, so
    // the sum does not enter the measured time.
    qsizetype keyBytes(qsizetype count) const
    {
        qsizetype total = 0;
        for (qsizetype i = 0; i < count; ++i)
            total += keys[i].full().size();
        return total;
    }
};

const History& history()
{
    // Built on the first call and kept for the process. Benchmarks fetch it before their timing
    // loop, so the long build is not part of any measurement.
    static const History h = [] {
        History h;
        Random r { 0x5EA2C4u };
        h.texts.reserve(largest);
        h.keys.reserve(largest);
        for (qsizetype i = 0; i < largest; ++i) {
            h.texts.append(entry(r));
            // Compacted as the store's cache keeps them.
            SearchKey key(h.texts.back());
            key.compactInitials();
            h.keys.append(std::move(key));
        }
        return h;
    }();
    return h;
}

enum class Lookup { function, inlined };

// The query is taken by value because the benchmark runs long after registration. Both lookups
// read the same keys, so the two hangul rows differ only in how a key is fetched.
void keystroke(benchmark::State& state, const QString query, Lookup lookup)
{
    const History& h = history();
    const qsizetype count = state.range(0);
    // The explicit reference return type matters: without it the lambda would return a copy of the
    // key for each entry, and the search would measure copying.
    const std::function<const SearchKey&(qsizetype)> keyAt = [&h](qsizetype i) -> const SearchKey& { return h.keys[i]; };
    HistorySearchResult result;
    long allocations = 0;
    for (auto _ : state) {
        const long before = g_allocations.load(std::memory_order_relaxed);
        result = lookup == Lookup::function ? searchHistory(count, query, keyAt)
                                            : searchHistoryWith(count, query, [&h](qsizetype i) -> const SearchKey& { return h.keys[i]; });
        // Overwritten in each iteration, so the counter reports the last search alone and not a
        // sum or an average.
        allocations = g_allocations.load(std::memory_order_relaxed) - before;
        benchmark::DoNotOptimize(result);
    }
    state.counters["matches"] = double(result.indexes.size());
    state.counters["otherLayout"] = result.usedOtherLayout ? 1 : 0;
    state.counters["allocsPerSearch"] = countsAllocations ? double(allocations) : -1;
    // Counts the key bytes once per search, also for the query that is tried again in the other
    // keyboard layout.
    state.SetBytesProcessed(state.iterations() * h.keyBytes(count));
}

// What a simple clipboard tool does on every keystroke.
void qstringContains(benchmark::State& state, const QString query)
{
    const History& h = history();
    const qsizetype count = state.range(0);
    qsizetype matches = 0;
    for (auto _ : state) {
        // Reset in each iteration, so the counter shows the matches of one scan instead of their
        // sum over all iterations.
        matches = 0;
        for (qsizetype i = 0; i < count; ++i)
            matches += h.texts[i].contains(query, Qt::CaseInsensitive);
        benchmark::DoNotOptimize(matches);
    }
    state.counters["matches"] = double(matches);
}

// The memory-bandwidth floor: one memchr for a byte no key holds (keys never contain 0).
void rawMemchr(benchmark::State& state)
{
    const History& h = history();
    const qsizetype count = state.range(0);
    for (auto _ : state) {
        qsizetype found = 0;
        // As the byte is absent, memchr has to read each key to its end, and found stays 0.
        for (qsizetype i = 0; i < count; ++i)
            found += std::memchr(h.keys[i].full().data(), 0, size_t(h.keys[i].full().size())) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(state.iterations() * h.keyBytes(count));
}

// glibc memmem of the one-term query's bytes over every key, with no query parsing at all.
void rawMemmem(benchmark::State& state, const QByteArray needle)
{
    const History& h = history();
    const qsizetype count = state.range(0);
    qsizetype found = 0;
    for (auto _ : state) {
        found = 0;
        for (qsizetype i = 0; i < count; ++i)
            found += memmem(h.keys[i].full().data(), size_t(h.keys[i].full().size()), needle.constData(),
                            size_t(needle.size()))
                != nullptr;
        benchmark::DoNotOptimize(found);
    }
    state.counters["matches"] = double(found);
    state.SetBytesProcessed(state.iterations() * h.keyBytes(count));
}

// What the background preparation costs, on one core.
void buildKeys(benchmark::State& state)
{
    const History& h = history();
    const qsizetype count = state.range(0);
    qsizetype textBytes = 0;
    // Two bytes per UTF-16 unit, summed before the timing starts. The throughput is thus measured
    // in text read, not in key bytes written.
    for (qsizetype i = 0; i < count; ++i)
        textBytes += h.texts[i].size() * 2;
    QList<SearchKey> keys;
    for (auto _ : state) {
        // From the second iteration on, this destroys the keys of the previous one inside the
        // timed part. The keys are not compacted here, unlike those in history().
        keys.clear();
        keys.reserve(count);
        for (qsizetype i = 0; i < count; ++i)
            keys.append(SearchKey(h.texts[i]));
        benchmark::DoNotOptimize(keys.data());
    }
    state.counters["textMB"] = double(textBytes) / 1e6;
    state.SetBytesProcessed(state.iterations() * textBytes);
}

void sizes(benchmark::internal::Benchmark* b)
{
    // The argument arrives as state.range(0), the number of entries searched from the start of the
    // history.
    b->Arg(1'000)->Arg(10'000)->Arg(100'000)->Arg(largest)->Unit(benchmark::kMillisecond);
}

// The queries must stay above the registration: objects in one source file are initialised in
// order of definition, and the registration copies their values. Their words come from the lists
// above, so they find matches.
const QString hangulQuery = u"보고서"_qs;
const QString initialsQuery = u"ㅂㄱㅅ"_qs;
const QString threeTermQuery = u"서버 설정 deploy"_qs;
const QString retryQuery = u"rhksfl"_qs; // 관리 typed in the English layout

// The initialiser runs before main(), so the benchmarks are known when the library starts them.
// Registering by call instead of by macro lets one function serve several rows with different
// arguments.
const bool registered = [] {
    sizes(benchmark::RegisterBenchmark("keystroke/hangul", keystroke, hangulQuery, Lookup::function));
    sizes(benchmark::RegisterBenchmark("keystroke/hangul/inlined", keystroke, hangulQuery, Lookup::inlined));
    sizes(benchmark::RegisterBenchmark("keystroke/initials", keystroke, initialsQuery, Lookup::function));
    sizes(benchmark::RegisterBenchmark("keystroke/threeTerms", keystroke, threeTermQuery, Lookup::function));
    sizes(benchmark::RegisterBenchmark("keystroke/otherLayoutRetry", keystroke, retryQuery, Lookup::function));
    sizes(benchmark::RegisterBenchmark("baseline/QStringContains", qstringContains, hangulQuery));
    sizes(benchmark::RegisterBenchmark("baseline/rawMemchr", rawMemchr));
    // The bytes are copied out because the temporary key is gone once this statement ends, long
    // before the benchmark runs.
    sizes(benchmark::RegisterBenchmark("baseline/rawMemmem", rawMemmem, SearchKey(hangulQuery).full().toByteArray()));
    sizes(benchmark::RegisterBenchmark("buildKeys", buildKeys));
    return true;
}();

} // namespace

// Supplies main() and the library's flags; --benchmark_filter=keystroke, for instance, runs only
// the rows with that word in their name.
BENCHMARK_MAIN();
