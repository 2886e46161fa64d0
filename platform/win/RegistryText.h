#pragma once
// The text of a registry file, read into a tree of keys and written back.
// Pure functions of text; the file, its lock and its cache are Registry.cpp's.
//
//   Kalder registry 1 (UTF-8)
//   [Software\Brenmar\Kalder]          a key, from the root; "[]" is the root
//   "Name"="text \"quoted\"\n"        a string; escapes \\ \" \n \r \t \xHH
//   "Count"=dword:0000000c            an integer
//   "Blob"=hex:01,ab,ff                binary data
//   @="default"                        the key's unnamed value
//
// A line the reader does not understand (hand-edited, cut short) is kept as
// it stands where it was, and written back in the same place: inside its
// key's lines, or after the key's values when it follows a key line that is
// itself damaged (its values then belong to no key). Comments (";") too.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/Text.h"
#include "platform/win/Registry.h"

struct TRegValue {
  std::string name;  // "" for the key's default value
  TRegDataType type = TRegDataType::rdString;
  std::string text;  // string or binary data
  uint32_t number = 0;

  bool SameData(const TRegValue& other) const {
    return type == other.type && text == other.text && number == other.number;
  }
};

// One line of a key: a value, or (with `kept` set) a line kept as read.
struct TRegLine {
  bool kept = false;
  std::string text;  // the line kept
  TRegValue value;
};

struct TRegKey {
  std::vector<TRegLine> lines;  // in the order read or first written
  std::vector<std::string> after;  // kept lines of a damaged key line that followed
  // Keyed by the name as first created; the map compares without regard to case.
  std::map<std::string, std::unique_ptr<TRegKey>, TextLess> children;

  const TRegValue* FindValue(std::string_view name) const;
  // Adds the value, or replaces the data of the one of that name while keeping
  // the name's case. False when nothing changed.
  bool SetValue(TRegValue v);
  bool DeleteValue(std::string_view name);
  std::vector<std::string> ValueNames() const;
};

struct TRegTree {
  TRegKey root;
  std::vector<std::string> before;  // kept lines ahead of every key line
};

using TRegPath = std::vector<std::string>;

const TRegKey* FindRegKey(const TRegKey& root, const TRegPath& path);
TRegKey* FindRegKey(TRegKey& root, const TRegPath& path);
// Creates every missing level of the path. Returns the key and whether any
// level was created.
std::pair<TRegKey*, bool> CreateRegKey(TRegKey& root, const TRegPath& path);

// The lines a reading kept without understanding them (comments aside).
struct TRegUnread {
  int count = 0;
  int firstLine = 0;  // counted from 1
  std::string first;
};

TRegTree ParseRegistryText(std::string_view text, TRegUnread* unread = nullptr);
std::string RegistryText(const TRegTree& tree);
