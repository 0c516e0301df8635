// Configuration-file model: groups in square brackets, each followed by
// object=value lines; '#' and ';' start comments.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr uint32_t kCfgFileMagic = 0x6378;
constexpr uint32_t kCfgGroupMagic = 0x6532;
constexpr uint32_t kCfgObjectMagic = 0x1235;
// Longest group or object name.
constexpr size_t kCfgMaxName = 255;
// Longest value: the longest property value of the object model.
constexpr size_t kCfgMaxValue = 1024;
constexpr size_t kCfgMaxPath = 255;
// The longest line the readers take: far more than a name, a value and a comment need.
constexpr size_t kCfgMaxLine = 65536;

// Results of the readers.
constexpr int kCfgReadOk = 0;
constexpr int kCfgReadCannotOpen = 1;
constexpr int kCfgReadNoMemory = 3;
// A name or value longer than its field, or a failed read: nothing is returned.
constexpr int kCfgReadBadLine = 5;
// Results of the other operations.
constexpr int kCfgOk = 0;
constexpr int kCfgNullArgument = 2;
constexpr int kCfgNoMemory = 3;
constexpr int kCfgBadRecord = 4;
constexpr int kCfgNameTooLong = 9;
constexpr int kCfgCannotWrite = 11;
constexpr int kCfgValueTooLong = 10;
// KovadiConfigRemovePasswords: the file cannot be opened or rewritten.
constexpr int kCfgPasswordStripFailed = 17;

// The getconfig writer's placeholder for a write-only object.
extern const char kCfgWriteOnlyPlaceholder[];

struct CfgObject {
  uint32_t magic = kCfgObjectMagic;
  std::string name;
  std::string value;
  int line = 0;
};

struct CfgGroup {
  uint32_t magic = kCfgGroupMagic;
  std::string name;
  int line = 0;
  std::vector<std::unique_ptr<CfgObject>> objects;
};

struct CfgFile {
  uint32_t magic = kCfgFileMagic;
  std::string path;
  std::vector<std::unique_ptr<CfgGroup>> groups;
};

struct CfgFileDeleter {
  void operator()(CfgFile* file) const;
};
// Owns a tree from CfgFileCreate or a reader.
using CfgFilePtr = std::unique_ptr<CfgFile, CfgFileDeleter>;

CfgFile* CfgFileCreate();
// 0 and the tree; 1 NULL, long or unopenable path (a directory too); 3 no
// memory; 5 a line whose name or value does not fit, a line longer than
// kCfgMaxLine that is no comment, a NUL byte, or a read error (`*errorLine`
// names it).
int CfgFileRead(const char* path, CfgFile** out, int* errorLine = nullptr);
// CfgFileRead for config -f: a FIFO or a device gives 1, as an unopenable
// path does. The two readers below refuse them the same way.
int CfgFileReadRegular(const char* path, CfgFile** out, int* errorLine = nullptr);
// The reader of config -f: also reads lines the getconfig writer marked "# ",
// and drops write-only placeholders.
int KovadiConfigReadFile(const char* path, CfgFile** out, int* errorLine = nullptr);
// The reader of config -f on a controller: also reads the commented index
// and password lines of the controller's own files, takes ';' as a remark
// only at a line start or after a blank, drops write-only placeholders and
// refuses values beyond 255 characters (5).
int RemoteConfigFileRead(const char* path, CfgFile** out, int* errorLine = nullptr);
// config -f's message for a file that holds no group.
inline constexpr char kCfgMsgNoGroups[] = "The specified configuration file does not seem to contain valid data";
// Writes the tree to a new file that replaces `path` only when complete (mode 0600).
int CfgFileWrite(const CfgFile* file, const char* path);
int CfgFileFree(CfgFile* file);

CfgGroup* CfgFileGetGroup(const CfgFile* file, int n);
CfgGroup* CfgFileFindGroup(const CfgFile* file, const char* name);
CfgGroup* CfgFileAddGroup(CfgFile* file, const char* name);
int CfgFileGetGroupCount(const CfgFile* file);

const char* CfgGroupGetName(const CfgGroup* group);
int CfgGroupGetLine(const CfgGroup* group);
CfgObject* CfgGroupGetObject(const CfgGroup* group, int n);
CfgObject* CfgGroupFindObject(const CfgGroup* group, const char* name);
int CfgGroupGetObjectCount(const CfgGroup* group);
// 0; 4 NULL group or wrong magic; 2 NULL name or value; 9 name too long;
// 10 value longer than kCfgMaxValue; 3 no memory.
int CfgGroupSetValue(CfgGroup* group, const char* name, const char* value);

const char* CfgObjectGetName(const CfgObject* object);
const char* CfgObjectGetValue(const CfgObject* object);
int CfgObjectGetLine(const CfgObject* object);

void CfgStripChar(char* text, char c);
void CfgTrimLeft(char* text);
void CfgTrimRight(char* text);
void KovadiConfigStripLead(char* text);

// Removes the password lines of a configuration file; 0, or 17.
int KovadiConfigRemovePasswords(const char* path);
