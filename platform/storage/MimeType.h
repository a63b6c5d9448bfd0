// BMimeType: one entry of the file-type database, which on Linux is the
// freedesktop shared MIME database and the hicolor icon theme.
//
// What is set goes to the user's own database: descriptions into a
// package file of ours under $XDG_DATA_HOME/mime/packages/ (one per type,
// "zevrin-<supertype>=<subtype>.xml"; "=" never occurs in a type, so no two
// types share a file), which update-mime-database then compiles into
// $XDG_DATA_HOME/mime; icons into the user's hicolor theme as PNG files
// ($XDG_DATA_HOME/icons/hicolor/16x16/mimetypes/<supertype>-<subtype>.png
// and 32x32, the icon-theme name of the type). What is read comes from the
// user's database first, then from each of $XDG_DATA_DIRS (default
// /usr/local/share:/usr/share), so a type the system describes (image/png)
// reads with the system's description until the user gives it another.
//
// The short description is the type's untranslated <comment>; the long one
// is an element of our own namespace, which update-mime-database carries
// into the compiled file and other readers ignore. Icons are 8-bit B_CMAP8
// bitmaps in the system colour map; a theme icon's transparent pixels read
// as B_TRANSPARENT_8_BIT. There is no icon cache to refresh: the user's
// hicolor folder has none unless made by hand.
//
// Type names are compared without regard to case, as MIME types are, and
// the database files use them in lower case. Writes from any thread are
// made one at a time; each object is used by one thread at a time.

#pragma once

#include "platform/kernel/SupportDefs.h"
#include "platform/storage/AppFileInfo.h"

#include <string>

class BBitmap;

class BMimeType {
public:
    // An unset type: InitCheck gives B_NO_INIT.
    BMimeType();
    explicit BMimeType(const char* type);
    ~BMimeType();

    BMimeType(const BMimeType&) = delete;
    BMimeType& operator=(const BMimeType&) = delete;

    // B_BAD_VALUE, leaving the object unset, for a string that is not a MIME
    // type (BNodeInfo::IsValidType: "supertype" or "supertype/subtype" of
    // RFC 2045 token characters, shorter than B_MIME_TYPE_LENGTH).
    status_t SetTo(const char* type);
    void Unset();
    status_t InitCheck() const;

    // The type as given, or null when unset.
    const char* Type() const;
    bool IsValid() const;
    static bool IsValid(const char* type);
    // Whether the type is a bare supertype such as "image".
    bool IsSupertypeOnly() const;
    // The part before the "/"; B_BAD_VALUE for a bare supertype.
    status_t GetSupertype(BMimeType* supertype) const;

    // The type that a file's name suggests, by the database's file-name
    // patterns (see detail/MimeDatabase.h), or "application/octet-stream"
    // when none matches. Only the name's last component counts, and the
    // file is never opened: its type attribute, when it has one, says
    // more (BNodeInfo::GetType). B_BAD_VALUE for a null argument or a name
    // that ends in "/".
    static status_t GuessMimeType(const char* filename, BMimeType* type);

    // Descriptions, at most B_MIME_TYPE_LENGTH - 1 bytes of UTF-8 without
    // control characters; a null or empty one removes the user's. The
    // database takes full types only: a bare supertype, or one whose parts
    // begin with ".", gives B_BAD_VALUE and nothing is written. The status
    // of update-mime-database is passed on: B_LAUNCH_FAILED when it cannot
    // be started, B_ERROR when it fails (the package file stays and is
    // compiled at its next run).
    status_t SetShortDescription(const char* description);
    status_t SetLongDescription(const char* description);
    // Into a buffer of B_MIME_TYPE_LENGTH bytes, cut at a character
    // boundary when longer. B_ENTRY_NOT_FOUND when no database describes
    // the type.
    status_t GetShortDescription(char* description) const;
    status_t GetLongDescription(char* description) const;

    // The type's icon of a size, as a B_CMAP8 bitmap of exactly that size
    // (B_BAD_VALUE otherwise). SetIcon with a null bitmap removes the
    // user's icon. GetIcon gives B_ENTRY_NOT_FOUND when no theme has one,
    // B_BAD_DATA for a file that is no image of that size.
    status_t SetIcon(const BBitmap* icon, icon_size which);
    status_t GetIcon(BBitmap* icon, icon_size which) const;

private:
    status_t CheckWritable() const;
    status_t SetDescription(bool isLong, const char* description);
    status_t GetDescription(bool isLong, char* description) const;

    std::string mType;
    status_t mStatus;
};
