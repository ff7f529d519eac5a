#include "search/HistorySearch.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>

namespace {

// Below this many entries a slice is not worth a thread: the whole pass then takes about a
// millisecond on one core.
constexpr qsizetype smallestSlice = 16'384;

// The threads of the search alone, so that a keystroke never waits behind the global pool's long
// work (building keys, reading images). They end after a while without a search, so an idle
// program keeps none.
QThreadPool& searchThreads()
{
    static QThreadPool pool;
    static const bool configured = [] {
        // The calling thread takes slices too; more than a handful of threads only contend for
        // the memory bus.
        pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, 8) - 1);
        pool.setExpiryTimeout(10'000);
        return true;
    }();
    Q_UNUSED(configured);
    return pool;
}

} // namespace

HistorySearchResult searchHistory(qsizetype count, const QString& query,
                                  const std::function<const SearchKey&(qsizetype)>& keyAt)
{
    return searchHistoryWith(count, query, keyAt);
}

qsizetype historySearchSlices(qsizetype count)
{
    const qsizetype threads = searchThreads().maxThreadCount() + 1;
    if (threads <= 1)
        return 1;
    // Several slices a thread, taken in turn, so that one slice of long entries does not leave
    // the others waiting.
    return std::clamp<qsizetype>(count / smallestSlice, 1, threads * 4);
}

void forEachHistorySlice(qsizetype count, qsizetype slices,
                         const std::function<void(qsizetype slice, qsizetype begin, qsizetype end)>& work)
{
    std::atomic<qsizetype> next { 0 };
    const auto drain = [&] {
        for (qsizetype slice = next.fetch_add(1); slice < slices; slice = next.fetch_add(1))
            work(slice, count * slice / slices, count * (slice + 1) / slices);
    };
    QThreadPool& pool = searchThreads();
    const qsizetype helpers = std::min<qsizetype>(pool.maxThreadCount(), slices - 1);
    QSemaphore done;
    for (qsizetype h = 0; h < helpers; ++h) {
        pool.start([&] {
            drain();
            done.release();
        });
    }
    drain();
    done.acquire(int(helpers));
}
