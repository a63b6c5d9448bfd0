#include "platform/storage/detail/MimeDatabase.h"

#include "platform/kernel/Errors.h"
#include "platform/storage/FindDirectory.h"
#include "platform/storage/NodeInfo.h"
#include "platform/storage/Path.h"
#include "platform/storage/detail/SmallFiles.h"
#include "platform/storage/detail/Syscalls.h"
#include "platform/text/Utf8.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <set>

namespace zevrin::mime {

namespace {

    // A system's globs2 is some tens of kilobytes; a table far larger is
    // no table of ours to read.
    constexpr size_t kMaxTableSize = 8 << 20;
    // Longer patterns are no file names' (a name has at most 255 bytes).
    constexpr size_t kMaxPatternLength = 1024;
    constexpr int32 kDefaultWeight = 50;
    constexpr int32 kMaxWeight = 100;
    constexpr const char kNoGlobs[] = "__NOGLOBS__";

    bool HasWildcard(const std::string& text)
    {
        return text.find_first_of("*?[") != std::string::npos;
    }

    std::vector<uint32> CodePoints(const std::string& text)
    {
        std::vector<uint32> points;
        points.reserve(text.size());
        const char* cursor = text.data();
        const char* end = cursor + text.size();
        while (cursor < end)
            points.push_back(zevrin::text::DecodeUtf8(cursor, end));
        return points;
    }

    std::vector<std::string> SplitFields(const std::string& line)
    {
        std::vector<std::string> fields;
        size_t start = 0;
        while (true) {
            size_t colon = line.find(':', start);
            fields.push_back(line.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
            if (colon == std::string::npos)
                return fields;
            start = colon + 1;
        }
    }

    // A weight as the tables write it: decimal digits, 0 to 100.
    bool ParseWeight(const std::string& text, int32* weight)
    {
        if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
            return false;
        *weight = int32(std::atoi(text.c_str()));
        return *weight <= kMaxWeight;
    }

    // One line of a table, or false for a comment or a line that cannot
    // be read (skipped: the rest of the table still counts).
    struct Line {
        int32 weight = kDefaultWeight;
        std::string type;
        std::string pattern;
        bool caseSensitive = false;
    };

    bool ParseLine(const std::string& text, bool version2, Line* line)
    {
        if (text.empty() || text[0] == '#')
            return false;
        if (version2) {
            std::vector<std::string> fields = SplitFields(text);
            if (fields.size() < 3 || !ParseWeight(fields[0], &line->weight))
                return false;
            line->type = fields[1];
            line->pattern = fields[2];
            // Flags are a comma-separated list; unknown ones, and fields
            // after them, are for later versions.
            if (fields.size() > 3) {
                std::string flags = "," + fields[3] + ",";
                line->caseSensitive = flags.find(",cs,") != std::string::npos;
            }
        } else {
            size_t colon = text.find(':');
            if (colon == std::string::npos)
                return false;
            line->type = text.substr(0, colon);
            line->pattern = text.substr(colon + 1);
        }
        return !line->pattern.empty() && line->pattern.size() <= kMaxPatternLength
            && BNodeInfo::IsValidType(line->type.c_str());
    }

    // Whether one character of a pattern, at pattern[*at], takes ch; *at
    // then moves past it. A "[" with no "]" after it is a plain "[".
    bool MatchOne(const std::vector<uint32>& pattern, size_t* at, uint32 ch)
    {
        size_t index = *at;
        uint32 c = pattern[index];
        if (c == '?') {
            *at = index + 1;
            return true;
        }
        if (c != '[') {
            *at = index + 1;
            return c == ch;
        }
        size_t j = index + 1;
        bool negate = j < pattern.size() && (pattern[j] == '!' || pattern[j] == '^');
        if (negate)
            j++;
        bool matched = false;
        bool first = true;
        while (j < pattern.size() && (pattern[j] != ']' || first)) {
            first = false;
            uint32 low = pattern[j];
            uint32 high = low;
            if (j + 2 < pattern.size() && pattern[j + 1] == '-' && pattern[j + 2] != ']') {
                high = pattern[j + 2];
                j += 3;
            } else {
                j++;
            }
            matched = matched || (ch >= low && ch <= high);
        }
        if (j >= pattern.size()) {
            *at = index + 1;
            return ch == '[';
        }
        *at = j + 1;
        return matched != negate;
    }

    // The last table read, and what its files were when looked at.
    struct Cache {
        std::mutex lock;
        std::string key;
        std::shared_ptr<const GlobTable> table;
    };

    Cache& TheCache()
    {
        // Never destroyed: a reading thread may still look a type up
        // while the process ends.
        static Cache* sCache = new Cache();
        return *sCache;
    }

}

std::string UserDataHome()
{
    BPath path;
    if (find_directory(B_USER_DATA_DIRECTORY, &path) != B_OK || path.Path() == nullptr)
        return std::string();
    return path.Path();
}

std::vector<std::string> DataDirectories()
{
    std::vector<std::string> directories;
    std::string home = UserDataHome();
    if (!home.empty())
        directories.push_back(home);
    const char* value = std::getenv("XDG_DATA_DIRS");
    std::string list = value != nullptr && value[0] != '\0' ? value : "/usr/local/share:/usr/share";
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        std::string entry = list.substr(start, end - start);
        while (entry.size() > 1 && entry.back() == '/')
            entry.pop_back();
        if (!entry.empty() && entry[0] == '/')
            directories.push_back(entry);
        start = end + 1;
    }
    return directories;
}

std::string AsciiLower(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return lower;
}

// The table a directory offers, and what it was when looked at: a table
// that is rewritten gets another inode or time, so Current() reads anew.
struct GlobTable::TableFile {
    std::string path; // empty when the directory has no table
    bool version2 = true;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64 modified = 0; // nanoseconds

    bool operator==(const TableFile&) const = default;
};

std::shared_ptr<const GlobTable> GlobTable::Current()
{
    std::vector<TableFile> files;
    for (const std::string& directory : DataDirectories()) {
        TableFile file;
        for (bool version2 : { true, false }) {
            std::string path = directory + (version2 ? "/mime/globs2" : "/mime/globs");
            struct stat status { };
            if (StorageSys::Stat(path.c_str(), &status) != B_OK || !S_ISREG(status.st_mode))
                continue;
            file.path = path;
            file.version2 = version2;
            file.device = status.st_dev;
            file.inode = status.st_ino;
            file.size = status.st_size;
            file.modified = int64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
            break;
        }
        files.push_back(std::move(file));
    }
    // The key is the files as seen, their directories included: another
    // $XDG_DATA_DIRS is another database.
    std::string key;
    for (const TableFile& file : files) {
        key += file.path + '\n' + std::to_string(file.device) + ':' + std::to_string(file.inode) + ':'
            + std::to_string(file.size) + ':' + std::to_string(file.modified) + '\n';
    }
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> guard(cache.lock);
    if (cache.table == nullptr || cache.key != key) {
        cache.table = Read(files);
        cache.key = std::move(key);
    }
    return cache.table;
}

std::shared_ptr<const GlobTable> GlobTable::Read(const std::vector<TableFile>& files)
{
    auto table = std::make_shared<GlobTable>();
    std::set<std::string> dropped; // by a more important directory
    size_t order = 0;
    for (const TableFile& file : files) {
        std::string content;
        if (!file.path.empty() && storage::ReadSmallFile(file.path, kMaxTableSize, &content))
            table->AddTable(content, file.version2, &dropped, &order);
    }
    table->Finish();
    return table;
}

std::shared_ptr<const GlobTable> GlobTable::FromText(const std::string& text, bool version2)
{
    auto table = std::make_shared<GlobTable>();
    std::set<std::string> dropped;
    size_t order = 0;
    table->AddTable(text, version2, &dropped, &order);
    table->Finish();
    return table;
}

void GlobTable::AddTable(const std::string& content, bool version2, std::set<std::string>* dropped, size_t* order)
{
    // A "__NOGLOBS__" holds for the directories after this one, not for
    // the patterns this table gives the type itself.
    std::set<std::string> droppedHere;
    for (const std::string& text : storage::SplitLines(content)) {
        Line line;
        if (!ParseLine(text, version2, &line) || dropped->count(line.type) != 0)
            continue;
        if (line.pattern == kNoGlobs) {
            droppedHere.insert(line.type);
            continue;
        }
        Glob glob { line.type, line.weight, line.pattern.size(), line.caseSensitive, (*order)++, {} };
        Add(std::move(glob), line.pattern);
    }
    dropped->insert(droppedHere.begin(), droppedHere.end());
}

void GlobTable::Finish()
{
    std::sort(mSuffixLengths.begin(), mSuffixLengths.end(), std::greater<size_t>());
    mSuffixLengths.erase(std::unique(mSuffixLengths.begin(), mSuffixLengths.end()), mSuffixLengths.end());
}

void GlobTable::Add(Glob glob, const std::string& pattern)
{
    int cased = glob.caseSensitive ? 1 : 0;
    std::string key = glob.caseSensitive ? pattern : AsciiLower(pattern);
    if (!HasWildcard(key)) {
        mLiterals[cased][key].push_back(std::move(glob));
        return;
    }
    if (key.size() > 2 && key[0] == '*' && key[1] == '.' && !HasWildcard(key.substr(1))) {
        std::string suffix = key.substr(1);
        mSuffixLengths.push_back(suffix.size());
        mSuffixes[cased][suffix].push_back(std::move(glob));
        return;
    }
    glob.pattern = CodePoints(key);
    mWildcards.push_back(std::move(glob));
}

bool GlobTable::IsBetter(const Glob& a, const Glob& b)
{
    if (a.weight != b.weight)
        return a.weight > b.weight;
    if (a.length != b.length)
        return a.length > b.length;
    if (a.caseSensitive != b.caseSensitive)
        return a.caseSensitive;
    return a.order < b.order;
}

bool GlobTable::Matches(const std::vector<uint32>& pattern, const std::vector<uint32>& name)
{
    // The usual backtracking match: a "*" remembers where it stood, and a
    // mismatch later retries with the "*" taking one more character.
    constexpr size_t kNone = size_t(-1);
    size_t p = 0;
    size_t n = 0;
    size_t starPattern = kNone;
    size_t starName = 0;
    while (n < name.size()) {
        if (p < pattern.size()) {
            if (pattern[p] == '*') {
                starPattern = ++p;
                starName = n;
                continue;
            }
            size_t next = p;
            if (MatchOne(pattern, &next, name[n])) {
                p = next;
                n++;
                continue;
            }
        }
        if (starPattern == kNone)
            return false;
        p = starPattern;
        n = ++starName;
    }
    while (p < pattern.size() && pattern[p] == '*')
        p++;
    return p == pattern.size();
}

std::string GlobTable::TypeOf(const std::string& name) const
{
    if (name.empty())
        return std::string();
    std::string lower = AsciiLower(name);
    const Glob* best = nullptr;
    auto consider = [&best](const Glob& glob) {
        if (best == nullptr || IsBetter(glob, *best))
            best = &glob;
    };
    auto lookUp = [&consider](const Index& index, const std::string& key) {
        auto found = index.find(key);
        if (found != index.end()) {
            for (const Glob& glob : found->second)
                consider(glob);
        }
    };

    lookUp(mLiterals[1], name);
    lookUp(mLiterals[0], lower);
    if (best != nullptr)
        return best->type;

    for (size_t length : mSuffixLengths) {
        if (length > name.size())
            continue;
        lookUp(mSuffixes[1], name.substr(name.size() - length));
        lookUp(mSuffixes[0], lower.substr(lower.size() - length));
    }
    if (best != nullptr)
        return best->type;

    if (mWildcards.empty())
        return std::string();
    std::vector<uint32> points = CodePoints(name);
    std::vector<uint32> lowerPoints = CodePoints(lower);
    for (const Glob& glob : mWildcards) {
        if (Matches(glob.pattern, glob.caseSensitive ? points : lowerPoints))
            consider(glob);
    }
    return best != nullptr ? best->type : std::string();
}

}
