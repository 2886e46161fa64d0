#pragma once
// Form files as data: the class library's component streams, binary ("TPF0",
// alone or behind a 16-bit resource header, as .DFM files come from the
// field) and text ("object Name: TClass ... end", as we author the built-in
// layouts). Nothing here knows controls: a stream becomes a tree of objects
// with typed property values, and that tree is written back the same way, so
// a file read and written again is the same file.
//
// Every text in the tree is UTF-8; 8-bit strings of a binary stream are
// Windows-1252 and are converted on the way in and out.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Exceptions.h"

// A stream that is not a form stream, or is cut short or damaged. The message
// says what is wrong and where: the byte offset in a binary stream, the line
// in a text form.
class EFormStreamError : public Exception {
public:
  using Exception::Exception;
};

// The value type bytes of the binary stream. A value keeps the type it was
// read with (the width of an integer, the kind of a string), so writing it
// back gives the same bytes.
enum class TFormValueType : uint8_t {
  vaNull = 0,
  vaList = 1,
  vaInt8 = 2,
  vaInt16 = 3,
  vaInt32 = 4,
  vaExtended = 5,  // 10-byte x87 extended, held whole in a long double
  vaString = 6,    // Windows-1252, at most 255 bytes
  vaIdent = 7,     // identifier: an enumeration value, a colour name, a component or an event handler
  vaFalse = 8,
  vaTrue = 9,
  vaBinary = 10,   // bytes written by the property itself (Picture.Data, ...)
  vaSet = 11,
  vaLString = 12,  // Windows-1252, any length
  vaNil = 13,
  vaCollection = 14,
  vaSingle = 15,
  vaCurrency = 16,  // 64-bit integer scaled by 10000
  vaDate = 17,      // days since 30 December 1899, as a double
  vaWString = 18,   // UTF-16LE
  vaInt64 = 19,
  vaUTF8String = 20,
  vaUString = 21,  // UTF-16LE, as vaWString
};

// A property value of the wrong kind, or an identifier the property does not
// accept (an unknown colour name, alignment, ...).
class EPropertyError : public Exception {
public:
  using Exception::Exception;
};

struct TFormValue;
struct TFormProperty;

// One item of a collection property (the panels of a status bar, ...).
struct TFormCollectionItem {
  std::optional<int64_t> Order;  // the item's index when the stream gives one
  std::vector<TFormProperty> Properties;
};

struct TFormValue {
  TFormValueType Type = TFormValueType::vaNull;
  int64_t Int = 0;                       // integers; currency: the value times 10000
  // Extended, single, date. A long double is the x87 extended itself on
  // x86-64, so the ten bytes of a file come back exactly.
  long double Float = 0;
  std::string Text;                      // strings and identifiers (UTF-8); binary data (bytes)
  std::vector<std::string> Names;        // set
  std::vector<TFormValue> Items;         // list
  std::vector<TFormCollectionItem> Collection;

  // Values as the class library would write them: the smallest integer type,
  // an 8-bit string (a long or a wide one when it does not fit), ...
  static TFormValue Integer(int64_t v);
  static TFormValue Extended(long double v);
  static TFormValue Single(float v);
  static TFormValue Currency(int64_t timesTenThousand);
  static TFormValue Date(double v);
  static TFormValue String(std::string utf8);
  static TFormValue Ident(std::string name);
  static TFormValue Boolean(bool v);
  static TFormValue Binary(std::string bytes);
  static TFormValue Set(std::vector<std::string> names);
  static TFormValue List(std::vector<TFormValue> items);
  static TFormValue Strings(const std::vector<std::string>& lines);  // a list of strings
  static TFormValue MakeCollection(std::vector<TFormCollectionItem> items);
  static TFormValue Nil();

  bool IsInteger() const;  // any width
  bool IsFloat() const;    // extended, single, currency or date
  bool IsString() const;   // any kind
  bool IsBoolean() const { return Type == TFormValueType::vaFalse || Type == TFormValueType::vaTrue; }
  // The value as a double: integers and floats (currency divided by 10000).
  double AsDouble() const;

  // The value as the property's type wants it; EPropertyError naming
  // `property` when the kind does not fit. AsInt takes an integer (or a
  // float without fraction); AsFloat an integer or a float; AsString a
  // string, an identifier or binary data (its bytes); AsBool a boolean or
  // the identifiers True / False; AsStrings a list (Items.Strings), each
  // item a string or an integer.
  int64_t AsInt(const std::string& property) const;
  double AsFloat(const std::string& property) const;
  std::string AsString(const std::string& property) const;
  bool AsBool(const std::string& property) const;
  const std::string& AsIdent(const std::string& property) const;
  const std::vector<std::string>& AsSet(const std::string& property) const;
  std::vector<std::string> AsStrings(const std::string& property) const;

  // Same value and type (floats bit for bit).
  bool operator==(const TFormValue& other) const;
};

struct TFormProperty {
  std::string Name;  // may be dotted: "Font.Name"
  TFormValue Value;
  bool operator==(const TFormProperty& other) const;
};

// Flags of an object in a stream.
enum : uint8_t {
  ffInherited = 1,  // "inherited": changes to an object of the ancestor form
  ffChildPos = 2,   // Position holds the object's place among its siblings
  ffInline = 4,     // "inline": an embedded frame
};

struct TFormObject {
  uint8_t Flags = 0;
  int32_t Position = 0;  // meaningful with ffChildPos
  std::string ClassName;
  std::string Name;
  std::vector<TFormProperty> Properties;
  std::vector<TFormObject> Children;

  // The property named `name` (compared without regard to case, as the class
  // library compares names), or nothing.
  const TFormProperty* FindProperty(std::string_view name) const;
  bool operator==(const TFormObject& other) const;
};

// The binary stream: "TPF0" and one object.
TFormObject ReadBinaryStream(std::string_view bytes);
std::string WriteBinaryStream(const TFormObject& object);

// A .DFM as the Windows program reads and writes it: a 16-bit resource of
// type RT_RCDATA named after the form's class in upper case, holding the
// binary stream.
TFormObject ReadResourceFile(std::string_view bytes);
std::string WriteResourceFile(const TFormObject& object);

// The text form. Writing follows the class library's layout; reading accepts
// any spacing and line breaks, any case for keywords, UTF-8 or Windows-1252.
TFormObject ReadTextForm(std::string_view text);
std::string WriteTextForm(const TFormObject& object);

enum class TFormFileKind { Resource, Binary, Text };

// What a form file holds, by its first bytes: 0xFF a resource, "TPF0" a bare
// binary stream, anything else is taken for a text form.
TFormFileKind DetectFormFileKind(std::string_view bytes);
// Raises EFileError when the file cannot be read or written, EFormStreamError
// (with the file name) when its content is not a form.
// Any of the three kinds, told apart by DetectFormFileKind.
TFormObject ParseFormFile(std::string_view bytes);
TFormObject LoadFormFile(const std::string& path);
void SaveFormFile(const std::string& path, const TFormObject& object, TFormFileKind kind);
