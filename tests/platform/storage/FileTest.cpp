/*
 * Runs BFile, BNode and BNodeInfo against real files and checks both their return values and what
 * ends up on disk. Where it can, a test looks at the result by a second route, such as a separate
 * stream, stat or getxattr, so a class that merely agrees with itself does not pass. Steps within
 * a test build on each other: later offsets, sizes and attribute lists depend on the earlier
 * writes. ASSERT guards what the following lines need, while EXPECT lets the rest of the test go
 * on.
 */
#include "platform/storage/File.h"
#include "platform/kernel/Errors.h"
#include "platform/kernel/TypeConstants.h"
#include "platform/storage/Node.h"
#include "platform/storage/NodeInfo.h"

#include "TempDirectory.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

// Reads the whole file through its own stream, independent of any BFile open on it. Binary mode
// keeps the bytes unchanged. A file that cannot be opened gives an empty string, just like an
// empty file.
std::string ContentOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(BFile, OpenModes)
{
    struct Case {
        const char* name;
        uint32 mode;
        bool exists;
        status_t status;
        const char* content; // after writing "xy"
    };
    // An existing file starts as "hello", so the content shows how it was opened: "xyllo" means
    // two bytes were overwritten at the start, "helloxy" that they were appended, and "xy" that
    // the file was new or emptied first.
    const Case cases[] = {
        { "read-only, missing", B_READ_ONLY, false, B_ENTRY_NOT_FOUND, nullptr },
        { "write-only, missing, no create", B_WRITE_ONLY, false, B_ENTRY_NOT_FOUND, nullptr },
        { "create", B_WRITE_ONLY | B_CREATE_FILE, false, B_OK, "xy" },
        { "create and erase (0x601), existing", 0x601, true, B_OK, "xy" },
        { "create and erase (0x601), missing", 0x601, false, B_OK, "xy" },
        { "create over an existing file keeps it", B_WRITE_ONLY | B_CREATE_FILE, true, B_OK, "xyllo" },
        { "fail if exists, existing", B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS, true, B_FILE_EXISTS, nullptr },
        { "fail if exists, missing", B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS, false, B_OK, "xy" },
        { "open at end", B_WRITE_ONLY | B_OPEN_AT_END, true, B_OK, "helloxy" },
        { "read-write", B_READ_WRITE, true, B_OK, "xyllo" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew for each case, so a file left by one cannot change whether the next finds
        // it missing.
        TempDirectory temp;
        std::string path = temp / "file";
        if (c.exists)
            temp.Write("file", "hello");
        BFile file(path.c_str(), c.mode);
        ASSERT_EQ(file.InitCheck(), c.status);
        if (c.status != B_OK) {
            // A refused open must leave the directory as it was: no file created where it was
            // missing, none removed where it existed.
            EXPECT_EQ(std::filesystem::exists(path), c.exists);
            continue;
        }
        EXPECT_EQ(file.Write("xy", 2), 2);
        // The BFile is still open here, so written bytes must be visible to other readers without
        // waiting for a close.
        EXPECT_EQ(ContentOf(path), c.content);
    }
}

TEST(BFile, PositionedStream)
{
    TempDirectory temp;
    BFile file((temp / "file").c_str(), B_READ_WRITE | B_CREATE_FILE);
    ASSERT_EQ(file.InitCheck(), B_OK);

    ASSERT_EQ(file.Write("0123456789", 10), 10);
    EXPECT_EQ(file.Position(), 10);
    EXPECT_EQ(file.WriteAt(2, "ab", 2), 2);
    EXPECT_EQ(file.Position(), 10) << "WriteAt leaves the position";

    char buffer[16] = {};
    EXPECT_EQ(file.ReadAt(1, buffer, 4), 4);
    // The file now holds "01ab456789", and four bytes from offset 1 are "1ab4". The zero-filled
    // buffer supplies the terminator, since ReadAt is asked for plain bytes.
    EXPECT_STREQ(buffer, "1ab4");
    EXPECT_EQ(file.ReadAt(100, buffer, 4), 0) << "past the end";
    // A negative offset is an error, unlike an offset past the end, which reads as zero bytes.
    EXPECT_EQ(file.ReadAt(-1, buffer, 4), B_BAD_VALUE);

    // Ten bytes minus three gives position 7. The next read gets the three bytes left and stops at
    // 10, so a further read returns 0 and moving back two lands on 8.
    EXPECT_EQ(file.Seek(-3, SEEK_END), 7);
    // Without clearing, the "4" left from "1ab4" would follow the three new bytes and the string
    // would compare as "7894".
    std::memset(buffer, 0, sizeof(buffer));
    EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 3);
    EXPECT_STREQ(buffer, "789");
    EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 0);
    EXPECT_EQ(file.Seek(-2, SEEK_CUR), 8);
    EXPECT_EQ(file.Seek(0, 99), B_BAD_VALUE);
    EXPECT_LT(file.Seek(-1, SEEK_SET), 0);

    off_t size = 0;
    ASSERT_EQ(file.GetSize(&size), B_OK);
    EXPECT_EQ(size, 10);
    ASSERT_EQ(file.SetSize(4), B_OK);
    ASSERT_EQ(file.GetSize(&size), B_OK);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(file.Sync(), B_OK);
    // Cutting to four bytes keeps the start of the file, including the "ab" that WriteAt put at
    // offset 2.
    EXPECT_EQ(ContentOf(temp / "file"), "01ab");

    BFile unset;
    EXPECT_EQ(unset.InitCheck(), B_NO_INIT);
    EXPECT_EQ(unset.Read(buffer, 1), B_NO_INIT);
    EXPECT_EQ(unset.GetSize(&size), B_NO_INIT);
}

TEST(BFile, RefusesWrongDirectionAndNodesOtherThanFiles)
{
    TempDirectory temp;
    std::string path = temp.Write("file", "abc");
    char buffer[4];

    BFile reader(path.c_str(), B_READ_ONLY);
    EXPECT_TRUE(reader.IsReadable());
    EXPECT_FALSE(reader.IsWritable());
    // Write, WriteAt and SetSize are each tried because all three change the file, and each must
    // refuse on its own.
    EXPECT_EQ(reader.Write("x", 1), B_NOT_ALLOWED);
    EXPECT_EQ(reader.WriteAt(0, "x", 1), B_NOT_ALLOWED);
    EXPECT_EQ(reader.SetSize(0), B_NOT_ALLOWED);

    BFile writer(path.c_str(), B_WRITE_ONLY);
    EXPECT_EQ(writer.Read(buffer, 1), B_NOT_ALLOWED);
    EXPECT_EQ(writer.ReadAt(0, buffer, 1), B_NOT_ALLOWED);

    EXPECT_EQ(BFile(temp.Path().c_str(), B_READ_ONLY).InitCheck(), B_IS_A_DIRECTORY);
    // A FIFO without a writer would block a plain open for reading.
    ASSERT_EQ(::mkfifo((temp / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(BFile((temp / "fifo").c_str(), B_READ_ONLY).InitCheck(), B_BAD_VALUE);

    // Links are followed.
    std::filesystem::create_symlink("file", temp / "link");
    // The link holds the relative name "file", which resolves against the link's own directory and
    // so reaches the three bytes "abc".
    BFile linked((temp / "link").c_str(), B_READ_ONLY);
    EXPECT_EQ(linked.Read(buffer, 3), 3);
}

TEST(BNode, AttributesRoundTrip)
{
    TempDirectory temp;
    std::string path = temp.Write("file", "x");
    BNode node(path.c_str());
    ASSERT_EQ(node.InitCheck(), B_OK);

    int32 value = 0x12345678;
    ASSERT_EQ(node.WriteAttr("count", B_INT32_TYPE, 0, &value, sizeof(value)), ssize_t(sizeof(value)));
    int32 read = 0;
    EXPECT_EQ(node.ReadAttr("count", B_INT32_TYPE, 0, &read, sizeof(read)), ssize_t(sizeof(read)));
    EXPECT_EQ(read, value);
    attr_info info;
    ASSERT_EQ(node.GetAttrInfo("count", &info), B_OK);
    EXPECT_EQ(info.type, uint32(B_INT32_TYPE));
    EXPECT_EQ(info.size, 4);

    // Offsets: read from inside, write past the end with a zero gap.
    char bytes[8] = {};
    ASSERT_EQ(node.WriteAttr("text", B_RAW_TYPE, 0, "abcdef", 6), 6);
    // Only two of the six bytes lie at or after offset 4, so the count is 2 although the buffer
    // has room for eight. Offset 6 is exactly the end and gives 0, not an error.
    EXPECT_EQ(node.ReadAttr("text", B_RAW_TYPE, 4, bytes, sizeof(bytes)), 2);
    EXPECT_EQ(std::string(bytes, 2), "ef");
    EXPECT_EQ(node.ReadAttr("text", B_RAW_TYPE, 6, bytes, sizeof(bytes)), 0);
    ASSERT_EQ(node.WriteAttr("text", B_RAW_TYPE, 8, "z", 1), 1);
    // The value is now nine bytes: "abcdef", two zeros for the gap at offsets 6 and 7, then "z".
    // The eight-byte buffer cuts off the "z".
    ASSERT_EQ(node.ReadAttr("text", B_RAW_TYPE, 0, bytes, sizeof(bytes)), 8);
    // The explicit length is needed because a plain C string would end at the first zero of the
    // gap.
    EXPECT_EQ(std::string(bytes, 8), std::string("abcdef\0\0", 8));
    ASSERT_EQ(node.GetAttrInfo("text", &info), B_OK);
    EXPECT_EQ(info.type, uint32(B_RAW_TYPE));
    EXPECT_EQ(info.size, 9);

    // The stored value is the plain bytes, for other tools.
    char raw[16];
    EXPECT_EQ(::getxattr(path.c_str(), "user.count", raw, sizeof(raw)), 4);

    // A set, because the order in which the names are listed is not part of what is checked.
    std::set<std::string> names;
    char name[B_ATTR_NAME_LENGTH];
    while (node.GetNextAttrName(name) == B_OK)
        names.insert(name);
    EXPECT_EQ(names, (std::set<std::string> { "count", "text" })) << "type records stay hidden";

    ASSERT_EQ(node.RemoveAttr("count"), B_OK);
    EXPECT_EQ(node.ReadAttr("count", B_INT32_TYPE, 0, &read, sizeof(read)), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(node.GetAttrInfo("count", &info), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(node.RemoveAttr("count"), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(::getxattr(path.c_str(), "user.zevrin.type.count", raw, sizeof(raw)), -1) << "its type record went too";

    EXPECT_EQ(node.WriteAttr("", B_RAW_TYPE, 0, "x", 1), B_BAD_VALUE);
    EXPECT_EQ(node.WriteAttr("big", B_RAW_TYPE, 1 << 20, "x", 1), B_BAD_VALUE) << "no huge gap";
    EXPECT_EQ(BNode((temp / "missing").c_str()).InitCheck(), B_ENTRY_NOT_FOUND);
}

TEST(BNode, FileTypeIsTheFreedesktopMimeAttribute)
{
    TempDirectory temp;
    std::string path = temp.Write("file", "x");
    BFile file(path.c_str(), B_READ_ONLY);
    // The info object works through a pointer to the file, which is declared first and therefore
    // outlives it.
    BNodeInfo info(&file);
    ASSERT_EQ(info.InitCheck(), B_OK);

    char type[B_MIME_TYPE_LENGTH];
    EXPECT_EQ(info.GetType(type), B_ENTRY_NOT_FOUND);
    // The file is open read-only, yet setting its type must work: that mode refuses changes to the
    // content, not to attributes.
    ASSERT_EQ(info.SetType("image/png"), B_OK);

    char raw[64];
    ssize_t length = ::getxattr(path.c_str(), "user.mime_type", raw, sizeof(raw));
    // getxattr returns -1 on failure. Turning that into length 0 makes the comparison fail cleanly
    // instead of building a string of enormous size.
    EXPECT_EQ(std::string(raw, length > 0 ? size_t(length) : 0), "image/png") << "stored without a terminator";

    ASSERT_EQ(info.GetType(type), B_OK);
    EXPECT_STREQ(type, "image/png");
    // Read as an attribute it comes with its terminator, so it is a C string.
    char buffer[240];
    // Filling with a non-zero byte proves that the terminator comes from ReadAttr and was not
    // already in the buffer.
    std::memset(buffer, 'z', sizeof(buffer));
    // Nine characters are stored, and the terminator added on reading makes ten. GetAttrInfo must
    // report the same ten, so that a caller who sizes a buffer from it has room for the whole
    // string.
    EXPECT_EQ(file.ReadAttr("SYS:TYPE", B_MIME_STRING_TYPE, 0, buffer, sizeof(buffer)), 10);
    EXPECT_STREQ(buffer, "image/png");
    attr_info attribute;
    ASSERT_EQ(file.GetAttrInfo("SYS:TYPE", &attribute), B_OK);
    EXPECT_EQ(attribute.type, uint32(B_MIME_STRING_TYPE));
    EXPECT_EQ(attribute.size, 10);

    // A type set by another program is read too.
    ASSERT_EQ(::setxattr(path.c_str(), "user.mime_type", "image/jpeg", 10, 0), 0);
    ASSERT_EQ(info.GetType(type), B_OK);
    EXPECT_STREQ(type, "image/jpeg");

    // A type needs exactly one slash with text on both sides and no space. The empty string is
    // refused too; null, further down, is what removes the type.
    for (const char* bad : { "", "image/", "/png", "image/p ng", "a/b/c" }) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(info.SetType(bad), B_BAD_VALUE);
    }
    EXPECT_EQ(info.SetType(std::string(300, 'a').c_str()), B_BAD_VALUE);
    ASSERT_EQ(info.SetType(nullptr), B_OK);
    EXPECT_EQ(info.GetType(type), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(BNodeInfo(nullptr).InitCheck(), B_BAD_VALUE);
}

TEST(BNode, FileSystemWithoutAttributesGivesACleanError)
{
    // procfs keeps no user attributes.
    BNode node("/proc/self/comm");
    // Opening the node succeeds; the lack of support shows only once an attribute is used.
    ASSERT_EQ(node.InitCheck(), B_OK);
    EXPECT_EQ(node.WriteAttr("x", B_RAW_TYPE, 0, "1", 1), B_UNSUPPORTED);
    char buffer[8];
    // Any negative result will do here, as long as the call does not pass for an empty read.
    EXPECT_LT(node.ReadAttr("SYS:TYPE", B_MIME_STRING_TYPE, 0, buffer, sizeof(buffer)), 0);
    BNodeInfo info(&node);
    char type[B_MIME_TYPE_LENGTH];
    EXPECT_NE(info.GetType(type), B_OK);
}

TEST(BNode, PermissionsAreTheModesLowTwelveBits)
{
    TempDirectory temp;
    std::string path = temp.Write("file", "x");
    struct Case {
        const char* name;
        mode_t set;
        mode_t read;
    };
    const Case cases[] = {
        { "private", 0600, 0600 },
        { "read-only", 0444, 0444 },
        { "sticky and executable", 01755, 01755 },
        { "file-type bits are not permissions", S_IFDIR | 0640, 0640 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Through an open file, and through a node of the path.
        BFile file(path.c_str(), B_READ_WRITE);
        ASSERT_EQ(file.InitCheck(), B_OK);
        ASSERT_EQ(file.SetPermissions(c.set), B_OK);
        mode_t permissions = 0;
        ASSERT_EQ(file.GetPermissions(&permissions), B_OK);
        EXPECT_EQ(permissions, c.read);
        struct stat info = {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        // The mask 07777 keeps the nine access bits plus set-user-ID, set-group-ID and sticky,
        // which is why 01755 comes back whole.
        EXPECT_EQ(info.st_mode & 07777, c.read);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        BNode node(path.c_str());
        // Reset so that the value read through the file cannot stand in for one the node failed to
        // deliver.
        permissions = 0;
        ASSERT_EQ(node.GetPermissions(&permissions), B_OK);
        EXPECT_EQ(permissions, c.read);
    }
    BNode unset;
    mode_t permissions = 0;
    EXPECT_EQ(unset.GetPermissions(&permissions), B_NO_INIT);
    EXPECT_EQ(unset.SetPermissions(0600), B_NO_INIT);
    EXPECT_EQ(unset.Sync(), B_NO_INIT);
    BNode node(path.c_str());
    EXPECT_EQ(node.GetPermissions(nullptr), B_BAD_VALUE);
}

TEST(BNode, DirectoriesAndFilesSyncToTheDisk)
{
    TempDirectory temp;
    BNode directory(temp.Path().c_str());
    ASSERT_EQ(directory.InitCheck(), B_OK);
    // A directory can be synced through a plain BNode, and below, a file opened only for reading
    // can be synced as well.
    EXPECT_EQ(directory.Sync(), B_OK);
    BFile file(temp.Write("file", "x").c_str(), B_READ_ONLY);
    EXPECT_EQ(file.Sync(), B_OK);
}
