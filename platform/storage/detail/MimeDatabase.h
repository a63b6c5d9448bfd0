// Reading the freedesktop shared MIME database: where its directories are,
// and the file-name patterns (the "globs2" tables) that tell a file's type
// from its name alone, never from its content.
//
// The directories are the user's data directory, then each of
// $XDG_DATA_DIRS, most important first; each holds a compiled database in
// mime/. A table's line is "weight:type:pattern[:flags]", flags "cs" for a
// pattern whose case matters (others match without regard to ASCII case);
// the older "globs" table ("type:pattern", weight 50) stands in for a
// directory that has no globs2. A "__NOGLOBS__" pattern for a type drops
// that type's patterns from the less important directories.
//
// A name's type, as the database's rules ask: a pattern without wildcards
// (a whole name, "Makefile") first; else a "*.ext" pattern, the usual
// kind; else any other pattern ("*.so.[0-9]*", "readme*"; "*" and "?" span
// any characters, "[...]" one of a set, "[!...]" one not in it). Among the
// matches of the first kind that has any: the highest weight, then the
// longest pattern ("*.tar.gz" before "*.gz"), then a pattern whose case
// matters ("main.C" is C++ where "*.c" and "*.C" both match), then the one
// from the more important directory and earlier in it.
//
// The tables are read once and kept; Current() reads them again only when
// the directories or one of their tables has changed (a new
// update-mime-database run), so a lookup costs a few hash probes and a
// call to Current() a stat or two per directory. A table is never changed
// once made: any thread may use the one it holds.

#pragma once

#include "platform/kernel/SupportDefs.h"

#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace zevrin::mime {

// $XDG_DATA_HOME, else ~/.local/share; empty when there is no home.
std::string UserDataHome();
// The user's data directory, then each absolute entry of $XDG_DATA_DIRS
// (default /usr/local/share:/usr/share).
std::vector<std::string> DataDirectories();

// ASCII letters in lower case; other bytes as they are.
std::string AsciiLower(const std::string& text);

class GlobTable {
public:
    // The tables of the current directories, read when they changed.
    static std::shared_ptr<const GlobTable> Current();
    // The table of one file's text (globs2, or the older globs), for
    // tests and fuzzing.
    static std::shared_ptr<const GlobTable> FromText(const std::string& text, bool version2);
    // The type of a file with that name (a leaf, no "/"), or an empty
    // string when no pattern matches.
    std::string TypeOf(const std::string& name) const;

private:
    struct Glob {
        std::string type;
        int32 weight;
        size_t length; // of the pattern, in bytes
        bool caseSensitive;
        size_t order; // directories' precedence, then the line's place
        std::vector<uint32> pattern; // wildcard patterns only: code points
    };
    struct TableFile;
    using Index = std::unordered_map<std::string, std::vector<Glob>>;

    static std::shared_ptr<const GlobTable> Read(const std::vector<TableFile>& files);
    // One directory's table; dropped holds the types whose patterns the
    // more important directories took away, order the next glob's place.
    void AddTable(const std::string& content, bool version2, std::set<std::string>* dropped, size_t* order);
    void Add(Glob glob, const std::string& pattern);
    // Once every table is in.
    void Finish();
    // Whether a is the match to prefer over b (see above).
    static bool IsBetter(const Glob& a, const Glob& b);
    static bool Matches(const std::vector<uint32>& pattern, const std::vector<uint32>& name);

    Index mLiterals[2]; // [case-sensitive]: keys as written or lower case
    Index mSuffixes[2]; // "*.ext" patterns, keyed by ".ext"
    std::vector<size_t> mSuffixLengths; // of every key in mSuffixes, longest first
    std::vector<Glob> mWildcards;
};

}
