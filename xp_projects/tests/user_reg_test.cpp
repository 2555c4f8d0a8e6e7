/*
 * Table-driven tests of ReadUserRegString: each case gives the registry body after the header, the
 * expected status and the expected text. The cases cover optional modification times, CRLF
 * endings, escape decoding, case-insensitive names, str(2) and hex(1) strings, continued lines,
 * repeated keys and the non-string types that give NotAString. A second test checks that a wrong
 * or missing header makes any text read as KeyMissing.
 */
#include "xp_projects/user_reg.h"

#include <gtest/gtest.h>

namespace {

struct RegCase {
    const char* Name;
    const char* File; // after the header line
    RegStatus Status;
    // Compared with Value in every case, so cases other than Found expect an empty text.
    const char16_t* Value;
};

// Single backslashes here; the section lines below double them, and the reader unescapes section
// names before comparing.
const char* kKey = "Software\\Enterbrain\\RPGXP";

// In the escapes case, \x4e2d takes four hex digits, \x00e9abc stops at four and keeps abc as
// text, and \101 is octal 1*64+0*8+1 = 65, 'A'. In last occurrence wins, the Other section clears
// the match, so its value is ignored and the second RPGXP section overrides the first.
const RegCase kCases[] = {
    {"with modification time",
     "[Software\\\\Enterbrain\\\\RPGXP] 1797079310\n"
     "#time=1d9f3c2a4b5e6f0\n"
     "\"BaseLocation\"=\"C:\\\\Users\\\\me\\\\Documents\\\\RPGXP\"\n",
     RegStatus::Found, u"C:\\Users\\me\\Documents\\RPGXP"},
    {"without modification time, CRLF lines",
     "[Software\\\\Enterbrain\\\\RPGXP]\r\n\"BaseLocation\"=\"D:\\\\Games\"\r\n", RegStatus::Found,
     u"D:\\Games"},
    {"escapes",
     "[Software\\\\Enterbrain\\\\RPGXP]\n"
     "\"BaseLocation\"=\"C:\\\\Jeux \\\"RPG\\\" "
     "#1\\\\caf\\xe9\\\\\\x4e2d\\x6587\\\\\\x00e9abc\\t\\101\"\n",
     RegStatus::Found, u"C:\\Jeux \"RPG\" #1\\caf\u00e9\\\u4e2d\u6587\\\u00e9abc\tA"},
    {"key and value names without regard to case, comments between",
     "; a comment\n[software\\\\ENTERBRAIN\\\\rpgxp] 1\n; another\n#time=0\n"
     "\"baselocation\"=\"C:\\\\x\"\n",
     RegStatus::Found, u"C:\\x"},
    {"expandable string kept unexpanded",
     "[Software\\\\Enterbrain\\\\RPGXP]\n\"BaseLocation\"=str(2):\"%USERPROFILE%\\\\RPGXP\"\n",
     RegStatus::Found, u"%USERPROFILE%\\RPGXP"},
    {"string written as hex(1) over continued lines",
     "[Software\\\\Enterbrain\\\\RPGXP]\n"
     "\"BaseLocation\"=hex(1):43,00,3a,00,5c,00,\\\n  41,00,00,00\n",
     RegStatus::Found, u"C:\\A"},
    {"last occurrence wins",
     "[Software\\\\Enterbrain\\\\RPGXP]\n\"BaseLocation\"=\"C:\\\\old\"\n"
     "[Software\\\\Other]\n\"BaseLocation\"=\"C:\\\\other\"\n"
     "[Software\\\\Enterbrain\\\\RPGXP]\n\"BaseLocation\"=\"C:\\\\new\"\n",
     RegStatus::Found, u"C:\\new"},
    {"other values around it",
     "[Software\\\\Enterbrain\\\\RPGXP]\n@=\"default\"\n\"Bytes\"=hex:01,02,\\\n  03\n"
     "\"Count\"=dword:00000010\n\"BaseLocation\"=\"E:\\\\p\"\n\"List\"=str(7):\"a\\0b\\0\"\n",
     RegStatus::Found, u"E:\\p"},
    {"empty string", "[Software\\\\Enterbrain\\\\RPGXP]\n\"BaseLocation\"=\"\"\n", RegStatus::Found,
     u""},
    {"wrong key", "[Software\\\\Enterbrain\\\\RPGVX]\n\"BaseLocation\"=\"C:\\\\x\"\n",
     RegStatus::KeyMissing, u""},
    {"value only in a subkey",
     "[Software\\\\Enterbrain\\\\RPGXP\\\\Sub]\n\"BaseLocation\"=\"C:\\\\x\"\n",
     RegStatus::KeyMissing, u""},
    {"key without the value", "[Software\\\\Enterbrain\\\\RPGXP] 5\n\"Other\"=\"C:\\\\x\"\n",
     RegStatus::ValueMissing, u""},
    {"unterminated string is skipped",
     "[Software\\\\Enterbrain\\\\RPGXP]\n\"BaseLocation\"=\"C:\\\\x\n", RegStatus::ValueMissing,
     u""},
    {"dword", "[Software\\\\Enterbrain\\\\RPGXP]\n\"BaseLocation\"=dword:00000001\n",
     RegStatus::NotAString, u""},
    {"binary", "[Software\\\\Enterbrain\\\\RPGXP]\n\"BaseLocation\"=hex:43,00,3a,00\n",
     RegStatus::NotAString, u""},
    {"multi-string", "[Software\\\\Enterbrain\\\\RPGXP]\n\"BaseLocation\"=str(7):\"C:\\\\x\\0\"\n",
     RegStatus::NotAString, u""},
};

TEST(UserReg, ReadsStringValuesOfTheKey) {
    for (const RegCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        // The valid header is prepended to every body, so the cases only exercise the parsing
        // after it.
        const QByteArray file = QByteArray("WINE REGISTRY Version 2\n") + c.File;
        const RegString result = ReadUserRegString(file, kKey, "BaseLocation");
        EXPECT_EQ(result.Status, c.Status);
        EXPECT_EQ(result.Value, QString::fromUtf16(c.Value));
    }
}

TEST(UserReg, RejectsFilesThatAreNotWineRegistries) {
    const QByteArray body = "[Software\\\\Enterbrain\\\\RPGXP]\n\"BaseLocation\"=\"C:\\\\x\"\n";
    // An empty line, a regedit export header and version 1 all fail the header comparison, so a
    // body that does hold the key still reports KeyMissing.
    for (const QByteArray& header :
         {QByteArray(""), QByteArray("REGEDIT4\n"), QByteArray("WINE REGISTRY Version 1\n")}) {
        SCOPED_TRACE(header.toStdString());
        EXPECT_EQ(ReadUserRegString(header + body, kKey, "BaseLocation").Status,
                  RegStatus::KeyMissing);
    }
    // An empty text splits into one empty line, which fails the header comparison as well.
    EXPECT_EQ(ReadUserRegString("", kKey, "BaseLocation").Status, RegStatus::KeyMissing);
}

} // namespace
