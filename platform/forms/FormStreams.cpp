/*
 * Reads and writes the object tree of a form file in three forms: a Windows resource file wrapping
 * a binary stream, the bare binary stream that starts with "TPF0", and a text form handled by
 * ReadTextForm and WriteTextForm. The TFormValue factories pick the tag a value will be written
 * with, and its accessors convert a value back or throw an EPropertyError naming the property.
 * TBinaryReader moves a cursor over a string_view, checks every length before reading, limits
 * nesting depth, and reports offsets within the whole file through Base. TBinaryWriter appends
 * little-endian bytes and refuses anything the reader would misread. LoadFormFile and SaveFormFile
 * choose the form from the first bytes or from the caller's kind, and put the path in front of
 * stream errors.
 */
#include "FormStreams.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "FormStreamsInternal.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/RuntimeTexts.h"

using enum TFormValueType;

// ---------------------------------------------------------------- the model

TFormValue TFormValue::Integer(int64_t v) {
  TFormValue r;
  // The narrowest width that holds v, so the writer emits the fewest bytes: 100 is vaInt8, 200 is
  // vaInt16.
  r.Type = FormIntegerType(v);
  r.Int = v;
  return r;
}

TFormValue TFormValue::Extended(long double v) {
  TFormValue r;
  r.Type = vaExtended;
  r.Float = v;
  return r;
}

TFormValue TFormValue::Single(float v) {
  TFormValue r;
  r.Type = vaSingle;
  r.Float = v;
  return r;
}

TFormValue TFormValue::Currency(int64_t timesTenThousand) {
  TFormValue r;
  r.Type = vaCurrency;
  // Kept as an integer scaled by 10000: 1.5 is stored as 15000, and AsDouble divides it back.
  r.Int = timesTenThousand;
  return r;
}

TFormValue TFormValue::Date(double v) {
  TFormValue r;
  r.Type = vaDate;
  r.Float = v;
  return r;
}

TFormValue TFormValue::String(std::string utf8) {
  TFormValue r;
  std::string bytes;
  // Tagged by what the writer can hold. Text with no Windows-1252 form becomes a wide string;
  // otherwise a short string when the code-page bytes fit a one-byte length, else a long one. A
  // 300-byte ASCII text is therefore vaLString. The UTF-8 text is kept, not the converted bytes.
  if (!Utf8ToCp1252(utf8, bytes))
    r.Type = vaWString;
  else
    r.Type = bytes.size() <= 255 ? vaString : vaLString;
  r.Text = std::move(utf8);
  return r;
}

TFormValue TFormValue::Ident(std::string name) {
  TFormValue r;
  r.Type = vaIdent;
  r.Text = std::move(name);
  return r;
}

TFormValue TFormValue::Boolean(bool v) {
  TFormValue r;
  r.Type = v ? vaTrue : vaFalse;
  return r;
}

TFormValue TFormValue::Binary(std::string bytes) {
  TFormValue r;
  r.Type = vaBinary;
  r.Text = std::move(bytes);
  return r;
}

TFormValue TFormValue::Set(std::vector<std::string> names) {
  TFormValue r;
  r.Type = vaSet;
  r.Names = std::move(names);
  return r;
}

TFormValue TFormValue::List(std::vector<TFormValue> items) {
  TFormValue r;
  r.Type = vaList;
  r.Items = std::move(items);
  return r;
}

TFormValue TFormValue::Strings(const std::vector<std::string>& lines) {
  std::vector<TFormValue> items;
  // Each line goes through String, so each item gets its own short, long or wide tag.
  for (const std::string& line : lines) items.push_back(String(line));
  return List(std::move(items));
}

TFormValue TFormValue::MakeCollection(std::vector<TFormCollectionItem> items) {
  TFormValue r;
  r.Type = vaCollection;
  r.Collection = std::move(items);
  return r;
}

TFormValue TFormValue::Nil() {
  TFormValue r;
  r.Type = vaNil;
  return r;
}

bool TFormValue::IsInteger() const {
  return Type == vaInt8 || Type == vaInt16 || Type == vaInt32 || Type == vaInt64;
}

bool TFormValue::IsFloat() const {
  return Type == vaExtended || Type == vaSingle || Type == vaCurrency || Type == vaDate;
}

bool TFormValue::IsString() const {
  return Type == vaString || Type == vaLString || Type == vaWString || Type == vaUTF8String || Type == vaUString;
}

double TFormValue::AsDouble() const {
  if (IsInteger()) return double(Int);
  // Currency undoes the scaling: Int 15000 gives 1.5.
  if (Type == vaCurrency) return double(Int) / 10000.0;
  return double(Float);
}

namespace {

// French and English names for a value's kind, used in WrongKind's message. The group tests come
// first; any type none of them covers falls to "a value".
TTextPair KindName(const TFormValue& v) {
  if (v.IsInteger()) return {"un entier", "an integer"};
  if (v.IsFloat()) return {"un nombre", "a number"};
  if (v.IsString()) return {"une chaîne", "a string"};
  if (v.IsBoolean()) return {"un booléen", "a boolean"};
  switch (v.Type) {
    case vaIdent:
      return {"un identificateur", "an identifier"};
    case vaSet:
      return {"un ensemble", "a set"};
    case vaList:
      return {"une liste de chaînes", "a list of strings"};
    case vaBinary:
      return {"des données binaires", "binary data"};
    case vaCollection:
      return {"une collection", "a collection"};
    default:
      return {"une valeur", "a value"};
  }
}

[[noreturn]] void WrongKind(const TFormValue& v, const std::string& property, TTextPair wanted) {
  // The message reads, for example, "Property Width wants an integer, not a string", with the text
  // in the runtime's language.
  throw EPropertyError(RuntimeText({"La propriété %s attend %s, pas %s", "Property %s wants %s, not %s"},
                                   {property, RuntimeText(wanted), RuntimeText(KindName(v))}));
}

}  // namespace

int64_t TFormValue::AsInt(const std::string& property) const {
  if (IsInteger()) return Int;
  // A float with no fractional part is accepted: an extended 12.0, or a currency whose Int is
  // 120000, gives 12, while 12.5 fails.
  if (IsFloat() && std::floor(AsDouble()) == AsDouble()) return int64_t(AsDouble());
  WrongKind(*this, property, {"un entier", "an integer"});
}

double TFormValue::AsFloat(const std::string& property) const {
  if (IsInteger() || IsFloat()) return AsDouble();
  WrongKind(*this, property, {"un nombre", "a number"});
}

std::string TFormValue::AsString(const std::string& property) const {
  // Binary data too: the bytes of a picture or glyph, for its property to read.
  if (IsString() || Type == vaIdent || Type == vaBinary) return Text;
  WrongKind(*this, property, {"une chaîne", "a string"});
}

bool TFormValue::AsBool(const std::string& property) const {
  if (IsBoolean()) return Type == vaTrue;
  // An identifier spelled True or False in any letter case is taken as the boolean, so TRUE works
  // too.
  if (Type == vaIdent && SameFormName(Text, "True")) return true;
  if (Type == vaIdent && SameFormName(Text, "False")) return false;
  WrongKind(*this, property, {"un booléen", "a boolean"});
}

const std::string& TFormValue::AsIdent(const std::string& property) const {
  if (Type == vaIdent) return Text;
  WrongKind(*this, property, {"un identificateur", "an identifier"});
}

const std::vector<std::string>& TFormValue::AsSet(const std::string& property) const {
  if (Type == vaSet) return Names;
  WrongKind(*this, property, {"un ensemble", "a set"});
}

std::vector<std::string> TFormValue::AsStrings(const std::string& property) const {
  if (Type != vaList) WrongKind(*this, property, {"une liste de chaînes", "a list of strings"});
  std::vector<std::string> lines;
  for (const TFormValue& item : Items)
    lines.push_back(item.IsInteger() ? std::to_string(item.Int) : item.Text);
  return lines;
}

bool TFormValue::operator==(const TFormValue& o) const {
  // The tags must match, so an Int8 5 and an Int16 5 are unequal.
  if (Type != o.Type) return false;
  switch (Type) {
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64:
    case vaCurrency:
      return Int == o.Int;
    case vaExtended:
    case vaSingle:
    case vaDate:
      // Bitwise, so that 0 and -0 differ and a NaN equals itself.
      return ExtendedBytes(Float) == ExtendedBytes(o.Float);
    case vaString:
    case vaLString:
    case vaWString:
    case vaUString:
    case vaUTF8String:
    case vaIdent:
    case vaBinary:
      return Text == o.Text;
    case vaSet:
      return Names == o.Names;
    case vaList:
      return Items == o.Items;
    case vaCollection:
      // Items are compared pairwise in order, by optional index and by properties.
      if (Collection.size() != o.Collection.size()) return false;
      for (size_t i = 0; i < Collection.size(); ++i)
        if (Collection[i].Order != o.Collection[i].Order || Collection[i].Properties != o.Collection[i].Properties)
          return false;
      return true;
    default:
      // Tags with no payload, such as True, False, Null and Nil, are equal by tag alone.
      return true;
  }
}

bool TFormProperty::operator==(const TFormProperty& o) const { return Name == o.Name && Value == o.Value; }

bool TFormObject::operator==(const TFormObject& o) const {
  // Position only counts when ffChildPos is set, because the writer emits it and the reader reads
  // it only in that case.
  return Flags == o.Flags && (!(Flags & ffChildPos) || Position == o.Position) && ClassName == o.ClassName &&
         Name == o.Name && Properties == o.Properties && Children == o.Children;
}

const TFormProperty* TFormObject::FindProperty(std::string_view name) const {
  // The first property whose name matches, ignoring ASCII case; nullptr when there is none.
  for (const TFormProperty& p : Properties)
    if (SameFormName(p.Name, name)) return &p;
  return nullptr;
}

// ------------------------------------------------------------ shared helpers

bool SameFormName(std::string_view a, std::string_view b) {
  // Only ASCII letters are case-folded; bytes of 0x80 and above must match exactly. So "Caption"
  // equals "CAPTION", but accented names compare byte for byte.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

TFormValueType FormIntegerType(int64_t v) {
  // Tried narrowest first: 40000 is beyond INT16_MAX (32767), so it gives vaInt32.
  if (v >= INT8_MIN && v <= INT8_MAX) return vaInt8;
  if (v >= INT16_MIN && v <= INT16_MAX) return vaInt16;
  if (v >= INT32_MIN && v <= INT32_MAX) return vaInt32;
  return vaInt64;
}

// The ten stream bytes are copied straight into a long double's storage, so only an 80-bit x87
// format with a 64-bit mantissa fits. On any other format the build fails here.
static_assert(std::numeric_limits<long double>::digits == 64 && sizeof(long double) >= 10,
              "form streams hold extended values in an x87 long double");

long double ExtendedFromBytes(std::string_view tenBytes) {
  long double v = 0;  // the padding beyond the ten bytes stays zero
  // Exactly ten bytes are copied, so the caller must supply at least ten. ReadValue gets them
  // through Raw(10), which checks the length.
  std::memcpy(&v, tenBytes.data(), 10);
  return v;
}

std::string ExtendedBytes(long double v) {
  // Only the ten value bytes of the storage, never the padding, so comparing these strings
  // compares values bit for bit.
  return std::string(reinterpret_cast<const char*>(&v), 10);
}

std::string ShortStringToUtf8(std::string_view bytes) {
  // All-ASCII bytes are returned unchanged; one high byte sends the whole string through the
  // Windows-1252 conversion.
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) return Cp1252ToUtf8(bytes);
  return std::string(bytes);
}

// ----------------------------------------------------------- binary reading

namespace {

// Deep enough for any real form; shallow enough that a hostile file cannot
// exhaust the stack.
constexpr int kMaxDepth = 200;

// One reader per stream. Pos only advances after Need confirms the bytes are there, so a truncated
// file fails with an offset instead of reading past the end.
class TBinaryReader {
public:
  TBinaryReader(std::string_view bytes, size_t base) : Bytes(bytes), Base(base) {}

  TFormObject ReadRoot() {
    // A view shorter than four bytes yields a shorter substring and fails here too. Base puts the
    // file offset in the message when the stream sits inside a resource.
    if (Bytes.substr(0, 4) != "TPF0")
      throw EFormStreamError(RuntimeText({"Flux de fiche : signature incorrecte à l'octet %s (\"TPF0\" attendu)",
                                          "Form stream: bad signature at offset %s (\"TPF0\" expected)"},
                                         {std::to_string(Base)}));
    Pos = 4;
    return ReadObject(0);
  }

private:
  std::string_view Bytes;
  size_t Base;  // offset of the stream in the file, for the messages
  // Offset of the next byte to read, relative to Bytes; it never exceeds Bytes.size().
  size_t Pos = 0;

  [[noreturn]] void Fail(TTextPair what, size_t at, std::initializer_list<std::string_view> values = {}) const {
    // The offset reported is Base + at, a position in the whole file.
    throw EFormStreamError(RuntimeText({"Flux de fiche : %s à l'octet %s", "Form stream: %s at offset %s"},
                                       {RuntimeText(what, values), std::to_string(Base + at)}));
  }

  // `what` names the field being read, with its article in French.
  void Need(size_t n, TTextPair what) const {
    // Written as size minus Pos so that a huge n taken from a length field cannot overflow a sum.
    // Pos never passes size, so the subtraction cannot wrap.
    if (Bytes.size() - Pos < n)
      Fail({"flux tronqué en lisant %s", "truncated stream, %s cut short"}, Pos, {RuntimeText(what)});
  }

  uint8_t Byte(TTextPair what) {
    Need(1, what);
    return static_cast<uint8_t>(Bytes[Pos++]);
  }

  uint8_t PeekByte(TTextPair what) {
    Need(1, what);
    return static_cast<uint8_t>(Bytes[Pos]);
  }

  uint64_t Unsigned(size_t n, TTextPair what) {
    Need(n, what);
    uint64_t v = 0;
    // Little-endian, folded from the last byte to the first: the bytes 34 12 give 0x1234.
    for (size_t i = n; i-- > 0;) v = (v << 8) | static_cast<uint8_t>(Bytes[Pos + i]);
    Pos += n;
    return v;
  }

  std::string_view Raw(size_t n, TTextPair what) {
    Need(n, what);
    std::string_view r = Bytes.substr(Pos, n);
    Pos += n;
    return r;
  }

  // A length byte, then that many bytes, both checked under the same label.
  std::string_view ShortString(TTextPair what) { return Raw(Byte(what), what); }

  void CheckDepth(int depth) const {
    // Objects, properties and list items each add a level, so deep lists inside a property count
    // toward the limit too.
    if (depth > kMaxDepth) Fail(kNestedTooDeeply, Pos);
  }

  int64_t IntegerOf(TFormValueType type, TTextPair what) {
    switch (type) {
      // Truncating to the signed width sign-extends: byte 0xFF read as vaInt8 gives -1. The
      // default branch is the eight-byte width.
      case vaInt8: return int8_t(Unsigned(1, what));
      case vaInt16: return int16_t(Unsigned(2, what));
      case vaInt32: return int32_t(Unsigned(4, what));
      default: return int64_t(Unsigned(8, what));
    }
  }

  TFormObject ReadObject(int depth) {
    CheckDepth(depth);
    TFormObject o;
    uint8_t first = PeekByte({"l'objet", "object"});
    // A first byte with its high nibble all ones is a flags prefix whose low nibble holds the
    // flags. Any other byte is already the class name's length, which is why the writer adds the
    // prefix for names of 240 bytes or more.
    if ((first & 0xF0) == 0xF0) {
      ++Pos;
      o.Flags = first & 0x0F;
      if (o.Flags & ffChildPos) {
        size_t at = Pos;
        auto type = TFormValueType(Byte({"la position de l'enfant", "child position"}));
        // A child position may only use the 1-, 2- or 4-byte integer tags.
        if (type != vaInt8 && type != vaInt16 && type != vaInt32)
          Fail({"la position de l'enfant n'est pas un entier", "child position is not an integer"}, at);
        o.Position = int32_t(IntegerOf(type, {"la position de l'enfant", "child position"}));
      }
    }
    size_t at = Pos;
    o.ClassName = ShortStringToUtf8(ShortString({"le nom de classe", "class name"}));
    // An object cannot be built without a class name.
    if (o.ClassName.empty()) Fail({"nom de classe vide", "empty class name"}, at);
    o.Name = ShortStringToUtf8(ShortString({"le nom d'objet", "object name"}));
    ReadProperties(o.Properties, depth);
    // Children follow until a zero byte, which ends the object; the ++Pos below consumes it.
    while (PeekByte({"la liste des objets enfants", "list of child objects"}) != 0)
      o.Children.push_back(ReadObject(depth + 1));
    ++Pos;
    return o;
  }

  // Properties up to the empty name that ends them.
  void ReadProperties(std::vector<TFormProperty>& properties, int depth) {
    // Name and value pairs follow until a zero-length name. Values are read one level deeper than
    // their object.
    for (;;) {
      std::string_view name = ShortString({"le nom de propriété", "property name"});
      if (name.empty()) return;
      TFormProperty p;
      p.Name = ShortStringToUtf8(name);
      p.Value = ReadValue(depth + 1);
      properties.push_back(std::move(p));
    }
  }

  TFormValue ReadValue(int depth) {
    CheckDepth(depth);
    size_t at = Pos;
    uint8_t typeByte = Byte({"le type de valeur", "value type"});
    // Tags above vaUString are refused before the cast, so the switch only ever sees known tags.
    if (typeByte > uint8_t(vaUString))
      Fail({"type de valeur %s inconnu", "unknown value type %s"}, at, {std::to_string(typeByte)});
    TFormValue v;
    v.Type = TFormValueType(typeByte);
    switch (v.Type) {
      case vaNull:
      case vaFalse:
      case vaTrue:
      case vaNil:
        break;
      case vaInt8:
      case vaInt16:
      case vaInt32:
      case vaInt64:
        v.Int = IntegerOf(v.Type, {"l'entier", "integer"});
        break;
      case vaExtended: {
        v.Float = ExtendedFromBytes(Raw(10, {"le réel étendu", "extended"}));
        break;
      }
      case vaSingle: {
        // Four little-endian bytes reinterpreted as the bits of an IEEE single.
        uint32_t bits = uint32_t(Unsigned(4, {"le réel simple", "single"}));
        float f;
        std::memcpy(&f, &bits, 4);
        v.Float = f;
        break;
      }
      case vaCurrency:
        // The raw 64-bit count of ten-thousandths, as TFormValue::Currency stores it.
        v.Int = int64_t(Unsigned(8, {"le montant monétaire", "currency"}));
        break;
      case vaDate: {
        uint64_t bits = Unsigned(8, {"la date", "date"});
        double d;
        std::memcpy(&d, &bits, 8);
        v.Float = d;
        break;
      }
      case vaString:
        v.Text = Cp1252ToUtf8(ShortString({"la chaîne", "string"}));
        break;
      case vaIdent:
        v.Text = ShortStringToUtf8(ShortString({"l'identificateur", "identifier"}));
        break;
      case vaLString:
        // A four-byte length, then Windows-1252 bytes converted to UTF-8.
        v.Text = Cp1252ToUtf8(Raw(Unsigned(4, {"la longueur de chaîne", "string length"}), {"la chaîne", "string"}));
        break;
      case vaUTF8String:
        // The UTF-8 bytes are kept as they are.
        v.Text = Raw(Unsigned(4, {"la longueur de chaîne", "string length"}), {"la chaîne UTF-8", "UTF-8 string"});
        break;
      case vaWString:
      case vaUString: {
        // The length counts UTF-16 units of two bytes each. The count comes from four bytes, so
        // count * 2 fits in 64 bits, and Need checks it against what remains.
        uint64_t count = Unsigned(4, {"la longueur de chaîne large", "wide string length"});
        v.Text = Utf16ToUtf8(Raw(count * 2, {"la chaîne large", "wide string"}));
        break;
      }
      case vaBinary:
        // Binary data is kept as raw bytes in Text.
        v.Text = Raw(Unsigned(4, {"la longueur des données binaires", "binary length"}),
                     {"les données binaires", "binary data"});
        break;
      case vaSet:
        // Set element names follow until an empty one.
        for (;;) {
          std::string_view name = ShortString({"l'élément d'ensemble", "set element"});
          if (name.empty()) break;
          v.Names.push_back(ShortStringToUtf8(name));
        }
        break;
      case vaList:
        while (PeekByte({"la liste", "list"}) != 0) v.Items.push_back(ReadValue(depth + 1));
        ++Pos;
        break;
      case vaCollection:
        while (PeekByte({"la collection", "collection"}) != 0) {
          TFormCollectionItem item;
          auto next = TFormValueType(PeekByte({"l'élément de collection", "collection item"}));
          // An item may start with a 1-, 2- or 4-byte integer giving its index. A list tag must
          // follow in every case, and then the item's properties up to an empty name.
          if (next == vaInt8 || next == vaInt16 || next == vaInt32) {
            ++Pos;
            item.Order = IntegerOf(next, {"l'indice d'élément de collection", "collection item index"});
          }
          size_t itemAt = Pos;
          if (Byte({"l'élément de collection", "collection item"}) != uint8_t(vaList))
            Fail(
                {"l'élément de collection ne commence pas par une liste", "collection item does not start with a list"},
                itemAt);
          ReadProperties(item.Properties, depth + 1);
          v.Collection.push_back(std::move(item));
        }
        // Consumes the zero byte that ends the collection.
        ++Pos;
        break;
    }
    return v;
  }
};

// ----------------------------------------------------------- binary writing

class TBinaryWriter {
public:
  // WriteBinaryStream seeds this with the signature; each call only appends to it.
  std::string Out;

  void Object(const TFormObject& o) {
    // Only the low nibble is kept, because the high nibble is the marker the reader tests for.
    uint8_t flags = o.Flags & 0x0F;
    if (o.ClassName.empty())
      throw EFormStreamError(RuntimeText(
          {"Flux de fiche : objet \"%s\" sans nom de classe", "Form stream: object \"%s\" without class name"},
          {o.Name}));
    std::string className = Cp1252Name(o.ClassName);
    // A class name of 240 bytes or more starts with a length byte that reads
    // as a flags byte: an explicit one, even without flags, keeps it apart.
    if (flags || className.size() >= 0xF0) {
      Out += char(0xF0 | flags);
      // Written with the narrowest tag, which for an int32 Position is one the reader accepts.
      if (flags & ffChildPos) Integer(o.Position);
    }
    // Class, name, properties up to an empty name, children, then a zero byte: the same order
    // ReadObject expects.
    Short(className);
    Short(Cp1252Name(o.Name));
    Properties(o.Properties);
    for (const TFormObject& child : o.Children) Object(child);
    Out += '\0';
  }

private:
  void Le(uint64_t v, int n) {
    // Least significant byte first, n bytes: 0x1234 with n = 2 gives 34 12.
    for (int i = 0; i < n; ++i) Out += char(uint8_t(v >> (8 * i)));
  }

  void Type(TFormValueType t) { Out += char(uint8_t(t)); }

  // A short string longer than 255 bytes cannot be written: the length byte
  // would wrap and the rest of the stream be read as garbage.
  void Short(std::string_view bytes) {
    if (bytes.size() > 255)
      throw EFormStreamError(RuntimeText({"Flux de fiche : nom de plus de 255 octets : \"%s...\"",
                                          "Form stream: name longer than 255 bytes: \"%s...\""},
                                         {bytes.substr(0, 40)}));
    Out += char(uint8_t(bytes.size()));
    Out += bytes;
  }

  // Names are identifiers, nearly always ASCII, and a stream holds them in
  // the Windows code page only: one it cannot hold would come back garbled.
  static std::string Cp1252Name(const std::string& utf8) {
    std::string bytes;
    if (!Utf8ToCp1252(utf8, bytes))
      throw EFormStreamError(RuntimeText({"Flux de fiche : le nom \"%s\" ne peut pas s'écrire en Windows-1252",
                                          "Form stream: the name \"%s\" cannot be written in Windows-1252"},
                                         {utf8}));
    return bytes;
  }

  void Integer(int64_t v) {
    TFormValueType t = FormIntegerType(v);
    Type(t);
    // Narrowest tag, then that many bytes.
    Le(uint64_t(v), t == vaInt8 ? 1 : t == vaInt16 ? 2 : t == vaInt32 ? 4 : 8);
  }

  void Properties(const std::vector<TFormProperty>& properties) {
    for (const TFormProperty& p : properties) {
      // An empty name is the end of the properties: what follows would be misread.
      if (p.Name.empty())
        throw EFormStreamError(
            RuntimeText({"Flux de fiche : propriété sans nom", "Form stream: property without name"}));
      Short(Cp1252Name(p.Name));
      Value(p.Value);
    }
    // A zero length byte, the empty name, ends the properties.
    Out += '\0';
  }

  void Value(const TFormValue& v) {
    switch (v.Type) {
      case vaNull:
      case vaFalse:
      case vaTrue:
      case vaNil:
        Type(v.Type);
        break;
      case vaInt8:
      case vaInt16:
      case vaInt32:
      case vaInt64:
        // The width read, unless the value was changed beyond it.
        if (FormIntegerType(v.Int) <= v.Type) {
          Type(v.Type);
          Le(uint64_t(v.Int), v.Type == vaInt8 ? 1 : v.Type == vaInt16 ? 2 : v.Type == vaInt32 ? 4 : 8);
        } else {
          Integer(v.Int);
        }
        break;
      case vaExtended: {
        Type(vaExtended);
        Out += ExtendedBytes(v.Float);
        break;
      }
      case vaSingle: {
        Type(vaSingle);
        // Narrowed to float, so precision beyond a single's is lost.
        float f = float(v.Float);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        Le(bits, 4);
        break;
      }
      case vaCurrency:
        Type(vaCurrency);
        Le(uint64_t(v.Int), 8);
        break;
      case vaDate: {
        Type(vaDate);
        const double d = double(v.Float);
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        Le(bits, 8);
        break;
      }
      case vaString:
      case vaLString: {
        std::string bytes;
        // Text with no Windows-1252 form becomes a wide string. A vaString whose bytes pass 255
        // becomes vaLString, while a vaLString stays long even when short, as the file had it.
        if (!Utf8ToCp1252(v.Text, bytes)) {
          WideString(v.Text);
        } else if (v.Type == vaString && bytes.size() <= 255) {
          Type(vaString);
          Short(bytes);
        } else {
          Type(vaLString);
          Le(bytes.size(), 4);
          Out += bytes;
        }
        break;
      }
      case vaWString:
      case vaUString:
        // Both wide tags are kept as they are; the length counts UTF-16 units.
        WideString(v.Text, v.Type);
        break;
      case vaUTF8String:
        Type(vaUTF8String);
        Le(v.Text.size(), 4);
        Out += v.Text;
        break;
      case vaIdent:
        Type(vaIdent);
        // Through Short, so an identifier over 255 bytes, or one outside Windows-1252, throws
        // instead of corrupting the stream.
        Short(Cp1252Name(v.Text));
        break;
      case vaBinary:
        Type(vaBinary);
        Le(v.Text.size(), 4);
        Out += v.Text;
        break;
      case vaSet:
        Type(vaSet);
        for (const std::string& name : v.Names)
          if (!name.empty()) Short(Cp1252Name(name));
        Out += '\0';
        break;
      case vaList:
        Type(vaList);
        for (const TFormValue& item : v.Items) {
          // Null is the end of a list: the items after it would be misread.
          if (item.Type == vaNull)
            throw EFormStreamError(RuntimeText({"Flux de fiche : Null ne peut pas être un élément de liste",
                                                "Form stream: Null cannot be an item of a list"}));
          Value(item);
        }
        Out += '\0';
        break;
      case vaCollection:
        Type(vaCollection);
        for (const TFormCollectionItem& item : v.Collection) {
          // The index is written only when the item has one, as the integer prefix the reader
          // looks for before the list tag.
          if (item.Order) Integer(*item.Order);
          Type(vaList);
          Properties(item.Properties);
        }
        Out += '\0';
        break;
    }
  }

  void WideString(const std::string& utf8, TFormValueType type = vaWString) {
    std::string units = Utf8ToUtf16(utf8);
    Type(type);
    // units holds two bytes per UTF-16 unit, so the count is half its size; a character beyond the
    // BMP counts as two.
    Le(units.size() / 2, 4);
    Out += units;
  }
};

// The resource type the reader requires at offset 1 and the writer puts there.
constexpr uint16_t kRtRcData = 10;
constexpr uint16_t kResourceFlags = 0x1030;  // moveable, pure, discardable: what the Windows writer puts

}  // namespace

std::vector<uint32_t> Utf8CodePoints(std::string_view s) {
  // Callers hand valid UTF-8 (it comes from our own decoding); a stray byte
  // is taken as its Windows-1252 character rather than dropped.
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char b = s[i];
    // The sequence length comes from the lead byte: 0xxxxxxx gives 1, 110xxxxx 2, 1110xxxx 3,
    // 11110xxx 4. A continuation byte or an invalid lead gives 0.
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len > 1 && i + len <= s.size() && IsValidUtf8(s.substr(i, len))) {
      // 0x7F >> len keeps the lead byte's payload bits. For C3 A9: 0xC3 & 0x1F is 0x03, then (0x03
      // << 6) | (0xA9 & 0x3F) gives 0xE9.
      uint32_t c = b & (0x7F >> len);
      for (int k = 1; k < len; ++k) c = (c << 6) | (uint8_t(s[i + k]) & 0x3F);
      out.push_back(c);
      i += len;
    } else if (len == 1) {
      out.push_back(b);
      ++i;
    } else {
      // A stray byte is converted as one Windows-1252 character, and the first code point of that
      // conversion is taken.
      std::string one = Cp1252ToUtf8(s.substr(i, 1));
      out.push_back(Utf8CodePoints(one).front());
      ++i;
    }
  }
  return out;
}

std::string Utf8ToUtf16(std::string_view utf8) {
  std::string out;
  auto put = [&](uint32_t u) {
    out += char(u & 0xFF);
    out += char(u >> 8);
  };
  for (uint32_t c : Utf8CodePoints(utf8)) {
    // Code points from 0x10000 up become a surrogate pair. For U+1F600, 0xF600 >> 10 is 0x3D and
    // 0xF600 & 0x3FF is 0x200, giving D83D DE00, each written low byte first.
    if (c >= 0x10000) {
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
  }
  return out;
}

// Base 0, since the stream is the whole file.
TFormObject ReadBinaryStream(std::string_view bytes) { return TBinaryReader(bytes, 0).ReadRoot(); }

std::string WriteBinaryStream(const TFormObject& object) {
  TBinaryWriter w;
  w.Out = "TPF0";
  w.Object(object);
  return std::move(w.Out);
}

// The layout read is: 0xFF, a 16-bit type that must be 10, a zero-terminated name from offset 3, a
// 16-bit flags word, a 32-bit size, then the stream. The stream is read with Base set to its
// offset so that errors point into the file.
TFormObject ReadResourceFile(std::string_view bytes) {
  auto fail = [](TTextPair what, std::initializer_list<std::string_view> values = {}) -> TFormObject {
    throw EFormStreamError(
        RuntimeText({"Fichier de fiche : en-tête de ressource incorrect, %s", "Form file: bad resource header, %s"},
                    {RuntimeText(what, values)}));
  };
  // Little-endian 16-bit word; callers check that both bytes exist first.
  auto word = [&](size_t at) { return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8); };
  if (bytes.empty() || uint8_t(bytes[0]) != 0xFF)
    return fail({"0xFF attendu à l'octet 0", "0xFF expected at offset 0"});
  const TTextPair truncated = {"tronqué à l'octet %s", "truncated at offset %s"};
  // Three bytes are needed before word(1) can read offsets 1 and 2.
  if (bytes.size() < 3) return fail(truncated, {std::to_string(bytes.size())});
  if (word(1) != kRtRcData)
    return fail({"type de ressource %s à l'octet 1 (10, RT_RCDATA, attendu)",
                 "resource type %s at offset 1 (10, RT_RCDATA, expected)"},
                {std::to_string(word(1))});
  size_t end = bytes.find('\0', 3);
  if (end == std::string_view::npos) return fail({"nom de ressource non terminé", "resource name not terminated"});
  size_t at = end + 1;
  // Six bytes are needed for the flags word and the two size words.
  if (bytes.size() - at < 6) return fail(truncated, {std::to_string(bytes.size())});
  // The flags are not checked: they tell Windows how to keep the resource in
  // memory and do not change the data.
  uint32_t size = uint32_t(word(at + 2)) | uint32_t(word(at + 4)) << 16;
  at += 6;
  // Compared against what remains, so the size field cannot overflow a sum. at - 4 is the offset
  // of the size field itself.
  if (bytes.size() - at < size)
    return fail({"taille de données %s à l'octet %s mais seuls %s octets suivent",
                 "data size %s at offset %s but only %s bytes follow"},
                {std::to_string(size), std::to_string(at - 4), std::to_string(bytes.size() - at)});
  return TBinaryReader(bytes.substr(at, size), at).ReadRoot();
}

std::string WriteResourceFile(const TFormObject& object) {
  std::string data = WriteBinaryStream(object);
  std::string out;
  out += char(0xFF);
  out += char(kRtRcData & 0xFF);
  out += char(kRtRcData >> 8);
  // The name is the class name with ASCII letters upper-cased, so TForm1 becomes TFORM1. The
  // reader accepts any name here.
  for (char c : object.ClassName) out += (c >= 'a' && c <= 'z') ? char(c - 32) : c;
  out += '\0';
  out += char(kResourceFlags & 0xFF);
  out += char(kResourceFlags >> 8);
  // The data size in four little-endian bytes, matching the two words the reader combines.
  for (int i = 0; i < 4; ++i) out += char(uint8_t(data.size() >> (8 * i)));
  return out + data;
}

TFormFileKind DetectFormFileKind(std::string_view bytes) {
  // Decided by the first bytes only. Anything that is neither a resource nor "TPF0", including an
  // empty file, is parsed as text.
  if (!bytes.empty() && uint8_t(bytes[0]) == 0xFF) return TFormFileKind::Resource;
  if (bytes.substr(0, 4) == "TPF0") return TFormFileKind::Binary;
  return TFormFileKind::Text;
}

TFormObject ParseFormFile(std::string_view bytes) {
  switch (DetectFormFileKind(bytes)) {
    case TFormFileKind::Resource: return ReadResourceFile(bytes);
    case TFormFileKind::Binary: return ReadBinaryStream(bytes);
    case TFormFileKind::Text: break;
  }
  return ReadTextForm(bytes);
}

TFormObject LoadFormFile(const std::string& path) {
  std::string reason;
  std::optional<std::string> bytes = ReadFileBytes(path, &reason);
  // An unreadable file raises EFileError with the path and the reason ReadFileBytes gave.
  if (!bytes) throw EFileError(RuntimeText(rtFileUnreadable, {path, reason}), reason);
  try {
    return ParseFormFile(*bytes);
  } catch (const EFormStreamError& e) {
    // Only stream errors are caught and given the path; any other exception passes through
    // unchanged.
    throw EFormStreamError(RuntimeText(rtBadFormFile, {path, e.Message()}));
  }
}

void SaveFormFile(const std::string& path, const TFormObject& object, TFormFileKind kind) {
  switch (kind) {
    // The content is built before WriteFileAtomic is called, so a stream error throws before this
    // call writes anything.
    case TFormFileKind::Resource: WriteFileAtomic(path, WriteResourceFile(object)); break;
    case TFormFileKind::Binary: WriteFileAtomic(path, WriteBinaryStream(object)); break;
    case TFormFileKind::Text: WriteFileAtomic(path, WriteTextForm(object)); break;
  }
}
