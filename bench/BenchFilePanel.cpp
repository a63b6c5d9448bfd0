// Listing a big directory in the file panel, on SDL's dummy video driver:
//
// - BM_ReaddirStatSort: the anchor. A plain loop over a directory of
//   10 000 files: readdir, fstatat of each entry, and the names sorted in
//   the panel's order.
// - BM_PanelListing: the panel reads the same directory (Refresh) until
//   all 10 000 entries are in its list, sorted, and the window has drawn
//   them.
// - BM_PanelFirstScreen: for 100 000 files, the time from Show to the
//   first screen of entries drawn ("first_screen_s"), and to all of them
//   listed ("all_sorted_s").
//
// Prints the median time ratio of the first two at the end (goal <= 2).

#include "platform/display/DisplayTesting.h"
#include "platform/interface/ListView.h"
#include "platform/interface/Window.h"
#include "platform/kernel/OS.h"
#include "platform/storage/EntryRef.h"
#include "platform/storage/FilePanel.h"
#include "platform/storage/detail/PanelReader.h"

#include "bench/MedianReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A directory of count empty files named as a photo folder is, made once.
const std::string& Directory(int32 count)
{
    static std::string paths[2];
    std::string& path = paths[count > 10000 ? 1 : 0];
    if (!path.empty())
        return path;
    char pattern[] = "/tmp/zevrin-bench-panel-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        std::abort();
    path = pattern;
    for (int32 i = 0; i < count; i++) {
        char name[64];
        std::snprintf(name, sizeof name, "%s/IMG_%d.jpg", pattern, i);
        int fd = ::open(name, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
    }
    return path;
}

void RemoveDirectories()
{
    for (int32 count : { 10000, 100000 }) {
        std::error_code ignored;
        std::filesystem::remove_all(Directory(count), ignored);
    }
}

int32 CountListed(BFilePanel* panel)
{
    BWindow* window = panel->Window();
    if (!window->Lock())
        return -1;
    int32 count = static_cast<BListView*>(window->FindView("entries"))->CountItems();
    window->Unlock();
    return count;
}

// Waits, polling briefly, until the panel lists at least count entries.
void WaitListed(BFilePanel* panel, int32 count)
{
    while (CountListed(panel) < count)
        snooze(100);
}

void BM_ReaddirStatSort(benchmark::State& state)
{
    const std::string& path = Directory(10000);
    for (auto _ : state) {
        DIR* dir = ::opendir(path.c_str());
        std::vector<zevrin::panel::Entry> entries;
        while (struct dirent* item = ::readdir(dir)) {
            if (item->d_name[0] == '.')
                continue;
            struct stat status { };
            if (::fstatat(::dirfd(dir), item->d_name, &status, 0) != 0)
                continue;
            zevrin::panel::Entry entry;
            entry.name = item->d_name;
            entry.directory = S_ISDIR(status.st_mode);
            entry.size = status.st_size;
            entry.modified = status.st_mtime;
            entries.push_back(std::move(entry));
        }
        ::closedir(dir);
        std::sort(entries.begin(), entries.end(), zevrin::panel::ComesBefore);
        benchmark::DoNotOptimize(entries.data());
    }
}
BENCHMARK(BM_ReaddirStatSort)->Unit(benchmark::kMillisecond);

void BM_PanelListing(benchmark::State& state)
{
    entry_ref start(Directory(10000).c_str());
    BFilePanel panel(B_OPEN_PANEL, nullptr, &start);
    panel.Show();
    WaitListed(&panel, 10000);
    for (auto _ : state) {
        panel.Refresh();
        WaitListed(&panel, 10000);
        zevrin::display::SyncWindow(panel.Window());
    }
}
BENCHMARK(BM_PanelListing)->Unit(benchmark::kMillisecond);

void BM_PanelFirstScreen(benchmark::State& state)
{
    entry_ref start(Directory(100000).c_str());
    double firstScreen = 0;
    double allSorted = 0;
    for (auto _ : state) {
        BFilePanel panel(B_OPEN_PANEL, nullptr, &start);
        bigtime_t began = system_time();
        panel.Show();
        // A screen of the panel holds a few dozen rows.
        WaitListed(&panel, 40);
        zevrin::display::SyncWindow(panel.Window());
        firstScreen += double(system_time() - began) / 1e6;
        WaitListed(&panel, 100000);
        allSorted += double(system_time() - began) / 1e6;
    }
    state.counters["first_screen_s"] = benchmark::Counter(firstScreen, benchmark::Counter::kAvgIterations);
    state.counters["all_sorted_s"] = benchmark::Counter(allSorted, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PanelFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(3);

}

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintTimeRatio(reporter,
        "Listing 10 000 files in the file panel until all are shown and sorted, against readdir, fstatat and "
        "sorting the same names (goal <= 2.00)",
        "BM_PanelListing", "BM_ReaddirStatSort");
    benchmark::Shutdown();
    RemoveDirectories();
    return 0;
}
