/*
 * Tests the conversions between an in-memory form tree (TFormObject with named properties holding
 * TFormValue values, child objects and collections) and its stored shapes: the indented text form,
 * the binary stream that starts with 'TPF0', that stream behind a resource header, and files of
 * each kind. Most tests are round trips: text to object to binary and back must give equal objects
 * and the same bytes or text. Small helpers build bytes from a readable hex notation, print bytes
 * as hex so that a failed comparison shows a dump, and wrap one value in a minimal stream. Error
 * tests run a call and look for a fragment of the French message of the EFormStreamError it
 * throws, often with a line number or byte offset.
 */
#include "platform/forms/FormStreams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <limits>

#include "platform/rtl/Files.h"

namespace {

using enum TFormValueType;

// "06 41" -> the bytes; letters between quotes are taken as they are: "06 'AB'".
std::string Bytes(std::string_view spec) {
  // Reads spec left to right. Spaces are skipped, a quote copies everything up to the next quote
  // as it stands, and anything else is taken as exactly two hex digits. For example "06 'AB'"
  // gives 0x06, 'A', 'B'. Every opening quote needs a closing one.
  std::string out;
  for (size_t i = 0; i < spec.size();) {
    if (spec[i] == ' ') {
      ++i;
    } else if (spec[i] == '\'') {
      size_t end = spec.find('\'', i + 1);
      out += spec.substr(i + 1, end - i - 1);
      i = end + 1;
    } else {
      // stoi in base 16 on a two-character slice gives 0 to 255, stored as one char.
      out += char(std::stoi(std::string(spec.substr(i, 2)), nullptr, 16));
      i += 2;
    }
  }
  return out;
}

std::string Hex(std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Iterating as unsigned char keeps bytes of 0x80 and up from giving negative indexes into kHex.
  // The output has the same uppercase, space-separated shape that Bytes reads, so expected and
  // actual dumps line up.
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

TFormValue Typed(TFormValueType type, std::string text) {
  // Only Type and Text are set, so a test can ask for a string kind that TFormValue::String would
  // not choose itself.
  TFormValue v;
  v.Type = type;
  v.Text = std::move(text);
  return v;
}

TFormObject OneProperty(const TFormValue& value) {
  TFormObject o;
  // Class "T", no object name and a single property "P". This matches the prefix StreamWithValue
  // writes, so WriteBinaryStream(OneProperty(v)) must equal StreamWithValue(bytes of v).
  o.ClassName = "T";
  o.Properties.push_back({"P", value});
  return o;
}

// The stream of an object "T" without name holding property P, around the
// bytes of P's value.
std::string StreamWithValue(std::string_view valueBytes) {
  // The signature takes 4 bytes, the length-prefixed class name 2, the empty object name 1 and the
  // property name 2, so the value always starts at byte offset 9, the offset the error messages
  // below quote. The two trailing zero bytes close the property list and the child list.
  return Bytes("'TPF0' 01 'T' 00 01 'P'") + std::string(valueBytes) + Bytes("00 00");
}

std::string ExpectFormError(const std::function<void()>& f) {
  // Any other exception type passes through and fails the test. If f returns normally, the empty
  // string returned makes the callers' find checks fail as well.
  try {
    f();
  } catch (const EFormStreamError& e) {
    return e.Message();
  }
  ADD_FAILURE() << "no EFormStreamError";
  return "";
}

// Every value type, nested lists and collections, nested objects with every
// object flag, 8-bit, wide and long strings: written exactly as WriteTextForm
// writes them, so that reading and writing gives back the same text.
const char kFixture[] =
    "object Fiche: TFiche\n"
    "  Left = 8\n"
    "  Top = -200\n"
    "  Width = 70000\n"
    "  Counter = 5000000000\n"
    "  Ratio = 1.5\n"
    "  Offset = -2.25\n"
    "  Zero = 0.0\n"
    "  Huge = 1E+300\n"
    "  Scale = 0.1s\n"
    "  Price = 15000c\n"
    "  Stamp = 45000.25d\n"
    "  Caption = 'Caf'#233' ''Chez Jo'''\n"
    "  Hint = #937'mega '#8364#55357#56832\n"
    "  Lines = 'one'#13#10'two'\n"
    "  Empty = ''\n"
    "  Long =\n"
    "    'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa' +\n"
    "    'bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb' +\n"
    "    'cc'\n"
    "  Color = clWindow\n"
    "  Visible = True\n"
    "  Enabled = False\n"
    "  PopupMenu = nil\n"
    "  Spare = Null\n"
    "  Anchors = [akLeft, akTop]\n"
    "  NoBorder = []\n"
    "  Items.Strings = (\n"
    "    'one'\n"
    "    2\n"
    "    (\n"
    "      nested\n"
    "      ()))\n"
    "  Glyph.Data = {\n"
    "    000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F\n"
    "    FF}\n"
    "  Tiny.Data = {}\n"
    "  Panels = <\n"
    "    item\n"
    "      Width = 50\n"
    "      Columns = <\n"
    "        item\n"
    "          Text = 'x'\n"
    "        end>\n"
    "    end\n"
    "    item [3]\n"
    "    end>\n"
    "  NoPanels = <>\n"
    "  object Panel1: TPanel\n"
    "    Align = alClient\n"
    "    object Button1: TButton\n"
    "      OnClick = Button1Click\n"
    "    end\n"
    "  end\n"
    "  inherited Label1: TLabel [2]\n"
    "  end\n"
    "  inline Frame1: TFrame1\n"
    "  end\n"
    "  object TTimer\n"
    "  end\n"
    "end\n";

}  // namespace

TEST(FormStreams, FixtureRoundTrips) {
  // Text to object to binary to object: the object read back from binary must equal the one read
  // from text.
  TFormObject fromText = ReadTextForm(kFixture);
  std::string binary = WriteBinaryStream(fromText);
  TFormObject fromBinary = ReadBinaryStream(binary);
  EXPECT_EQ(fromBinary, fromText);
  // This is exact string equality, so the writer's layout must match the fixture character for
  // character: two-space indentation, long strings split into 64-character pieces joined by "+",
  // and nested list and collection brackets.
  EXPECT_EQ(WriteTextForm(fromBinary), kFixture);
  EXPECT_EQ(WriteBinaryStream(fromBinary), binary);

  // A few things the round trips alone would not catch.
  EXPECT_EQ(fromText.FindProperty("caption")->Value.Text, "Caf\u00E9 'Chez Jo'");
  // The lookup above uses "caption" in lower case and still finds Caption. The text fits
  // Windows-1252, so it stays an 8-bit string.
  EXPECT_EQ(fromText.FindProperty("Caption")->Value.Type, vaString);
  // #55357#56832 are the two UTF-16 surrogate halves of U+1F600, joined into one code point. Omega
  // and that emoji do not fit Windows-1252, so the value is a wide string.
  EXPECT_EQ(fromText.FindProperty("Hint")->Value.Text, "\u03A9mega \u20AC\U0001F600");
  EXPECT_EQ(fromText.FindProperty("Hint")->Value.Type, vaWString);
  EXPECT_EQ(fromText.FindProperty("Lines")->Value.Text, "one\r\ntwo");
  // The three quoted pieces joined by "+" become one string of 64 + 64 + 2 = 130 characters.
  EXPECT_EQ(fromText.FindProperty("Long")->Value.Text, std::string(64, 'a') + std::string(64, 'b') + "cc");
  // 5000000000 is beyond the 32-bit range, so the integer kind widens to 64 bits.
  EXPECT_EQ(fromText.FindProperty("Counter")->Value.Type, vaInt64);
  // "15000c" is a currency counted in ten-thousandths: 15000 / 10000 = 1.5.
  EXPECT_EQ(fromText.FindProperty("Price")->Value.AsDouble(), 1.5);
  // "0.1s" is a single; a float cannot hold 0.1 exactly, hence the float comparison.
  EXPECT_FLOAT_EQ(float(fromText.FindProperty("Scale")->Value.Float), 0.1f);
  // The first hex line holds 32 bytes and the second holds FF, giving 33.
  EXPECT_EQ(fromText.FindProperty("Glyph.Data")->Value.Text.size(), 33u);
  EXPECT_EQ(fromText.FindProperty("Missing"), nullptr);
  // The four children are Panel1, Label1, Frame1 and the unnamed TTimer; Button1 is nested inside
  // Panel1.
  ASSERT_EQ(fromText.Children.size(), 4u);
  EXPECT_EQ(fromText.Children[0].Children[0].Name, "Button1");
  // "inherited" sets ffInherited, and the "[2]" suffix adds ffChildPos with Position 2.
  EXPECT_EQ(fromText.Children[1].Flags, ffInherited | ffChildPos);
  EXPECT_EQ(fromText.Children[1].Position, 2);
  EXPECT_EQ(fromText.Children[2].Flags, ffInline);
  EXPECT_EQ(fromText.Children[3].Name, "");
  const TFormValue& panels = fromText.FindProperty("Panels")->Value;
  ASSERT_EQ(panels.Collection.size(), 2u);
  // "item [3]" gives the second item Order 3; the first item has no order.
  EXPECT_EQ(panels.Collection[1].Order, 3);
  EXPECT_EQ(panels.Collection[0].Properties[1].Value.Collection[0].Properties[0].Value.Text, "x");
}

TEST(FormStreams, BinaryKeepsTypesTheTextFormCannotShow) {
  // Long and UTF-8 strings, integers wider than needed and an extended that
  // no double holds exactly (0.1): a stream from the field comes back byte
  // for byte.
  std::string stream = Bytes(
      "'TPF0' 05 'TForm' 00"
      " 01 'A' 0C 03 00 00 00 'Caf' "
      " 01 'B' 14 02 00 00 00 C3 A9"
      " 01 'C' 04 07 00 00 00"
      " 01 'D' 05 CD CC CC CC CC CC CC CC FB 3F"
      " 00 00");
  // Property A is a long 8-bit string (0C), B a UTF-8 string (14), C the value 7 stored in 4
  // bytes, and D an extended. Writing must keep each of these kinds instead of picking the
  // smallest or default one.
  TFormObject o = ReadBinaryStream(stream);
  EXPECT_EQ(WriteBinaryStream(o), stream);
  EXPECT_EQ(o.Properties[0].Value.Type, vaLString);
  EXPECT_EQ(o.Properties[1].Value.Text, "\u00E9");
  EXPECT_EQ(o.Properties[2].Value.Type, vaInt32);
  EXPECT_EQ(o.Properties[3].Value.Float, 0.1L);

  // A class name of 240 bytes or more is not taken for a flags byte.
  TFormObject longClass;
  // The length byte of this name is 240 (0xF0), the same high nibble as a flags prefix such as the
  // F2 used in BinaryErrors. Reading it back must still treat it as a name length.
  longClass.ClassName = std::string(240, 'T');
  EXPECT_EQ(ReadBinaryStream(WriteBinaryStream(longClass)), longClass);

  // Once changed, the value is written from the new one.
  o.Properties[3].Value.Float = 1.5;
  o.Properties[2].Value.Int = 1 << 20;
  // 1 << 20 is 0x00100000, written little-endian as 00 00 10 00. The last 20 bytes are the int32
  // (5), property name D (2), the extended (11) and the two closing zero bytes (2). Neither size
  // changes, so the offset stream.size() - 20 is valid in both streams.
  EXPECT_EQ(Hex(WriteBinaryStream(o).substr(stream.size() - 20)),
            Hex(Bytes("04 00 00 10 00 01 'D' 05 00 00 00 00 00 00 00 C0 FF 3F 00 00")));
}

TEST(FormStreams, ValueEncodings) {
  struct Case {
    const char* what;
    TFormValue value;
    const char* bytes;
    // Set only where reading gives back a different type than was written.
    std::optional<TFormValueType> readAs = {};
  };
  // The collection case below encodes as 0E, then 01 for an item without order, Width as int8 0x32
  // = 50, 00 to end that item; then 02 03 for order 3 followed by 01 and 00 for the empty second
  // item; and a final 00 ending the collection.
  TFormCollectionItem ordered{3, {}};
  // Integers take the smallest kind that holds them, little-endian: -200 becomes 03 38 FF, since
  // 0xFF38 is -200 in 16 bits. 8-bit strings are Windows-1252, so "Café€" is five bytes ending E9
  // 80, and a wide string counts UTF-16 units: Omega plus the emoji is 3.
  const Case cases[] = {
      {"int8", TFormValue::Integer(8), "02 08"},
      {"int16", TFormValue::Integer(-200), "03 38 FF"},
      {"int32", TFormValue::Integer(70000), "04 70 11 01 00"},
      {"int64", TFormValue::Integer(5000000000), "13 00 F2 05 2A 01 00 00 00"},
      {"extended 0", TFormValue::Extended(0), "05 00 00 00 00 00 00 00 00 00 00"},
      {"extended 1.5", TFormValue::Extended(1.5), "05 00 00 00 00 00 00 00 C0 FF 3F"},
      {"extended -2.25", TFormValue::Extended(-2.25), "05 00 00 00 00 00 00 00 90 00 C0"},
      {"extended 1e300", TFormValue::Extended(1e300), "05 00 E0 AC 03 40 E4 21 BF E3 43"},
      {"single", TFormValue::Single(1.5f), "0F 00 00 C0 3F"},
      {"currency", TFormValue::Currency(15000), "10 98 3A 00 00 00 00 00 00"},
      {"date", TFormValue::Date(45000.25), "11 00 00 00 00 08 F9 E5 40"},
      {"8-bit string", TFormValue::String("Caf\u00E9\u20AC"), "06 05 'Caf' E9 80"},
      {"wide string", TFormValue::String("\u03A9\U0001F600"), "12 03 00 00 00 A9 03 3D D8 00 DE"},
      {"utf-8 string", Typed(vaUTF8String, "\u00E9"), "14 02 00 00 00 C3 A9"},
      // An 8-bit kind asked for a text Windows-1252 cannot hold: wide, not lost.
      {"short string, not 1252", Typed(vaString, "\u03A9"), "12 01 00 00 00 A9 03", vaWString},
      {"long string, not 1252", Typed(vaLString, "\u03A9"), "12 01 00 00 00 A9 03", vaWString},
      {"identifier", TFormValue::Ident("clWindow"), "07 08 'clWindow'"},
      {"true", TFormValue::Boolean(true), "09"},
      {"false", TFormValue::Boolean(false), "08"},
      {"nil", TFormValue::Nil(), "0D"},
      {"null", TFormValue(), "00"},
      {"binary", TFormValue::Binary(std::string("\x01\x00", 2)), "0A 02 00 00 00 01 00"},
      {"set", TFormValue::Set({"akLeft", "akTop"}), "0B 06 'akLeft' 05 'akTop' 00"},
      {"list", TFormValue::List({TFormValue::Integer(1), TFormValue::String("a")}), "01 02 01 06 01 'a' 00"},
      {"collection",
       TFormValue::MakeCollection({{std::nullopt, {{"Width", TFormValue::Integer(50)}}}, ordered}),
       "0E 01 05 'Width' 02 32 00 02 03 01 00 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string stream = StreamWithValue(Bytes(c.bytes));
    // Writing must give exactly these bytes inside the minimal stream.
    EXPECT_EQ(Hex(WriteBinaryStream(OneProperty(c.value))), Hex(stream));
    TFormObject back = ReadBinaryStream(stream);
    TFormValue expected = c.value;
    // Reading must give the value back, except where the writer changed the string kind to wide.
    if (c.readAs) expected.Type = *c.readAs;
    EXPECT_EQ(back.Properties.at(0).Value, expected);
  }
}

// An extended is kept to its last bit: in a text form the number reads as
// the ten bytes the class library gives it, and a binary value survives
// binary -> text -> binary.
TEST(FormStreams, ExtendedValuesKeepTheirTenBytes) {
  struct Case {
    const char* text;
    const char* bytes;
  };
  // Each text must read as these exact ten bytes, including values a double cannot reach, such as
  // the largest and the smallest normal extended.
  const Case cases[] = {
      {"0.1", "CD CC CC CC CC CC CC CC FB 3F"},
      {"1.5", "00 00 00 00 00 00 00 C0 FF 3F"},
      {"-1.0", "00 00 00 00 00 00 00 80 FF BF"},
      {"3.14159265358979323851", "35 C2 68 21 A2 DA 0F C9 00 40"},
      {"1.18973149535723176502E+4932", "FF FF FF FF FF FF FF FF FE 7F"},  // largest, beyond a double
      {"3.36210314311209350626E-4932", "00 00 00 00 00 00 00 80 01 00"},  // smallest normal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string stream = StreamWithValue(Bytes("05 ") + Bytes(c.bytes));
    TFormObject fromText = ReadTextForm(std::string("object T\n  P = ") + c.text + "\nend\n");
    EXPECT_EQ(Hex(WriteBinaryStream(fromText)), Hex(stream));
    // The text written from the binary value must carry enough digits to rebuild all ten bytes
    // when it is read again.
    const std::string text = WriteTextForm(ReadBinaryStream(stream));
    EXPECT_EQ(Hex(WriteBinaryStream(ReadTextForm(text))), Hex(stream)) << text;
  }
  // Infinities and NaNs too, bit for bit.
  for (const char* bytes : {"00 00 00 00 00 00 00 80 FF 7F", "00 00 00 00 00 00 00 C0 FF FF"}) {
    // Infinity and NaN are only checked binary to binary, not through text.
    const std::string stream = StreamWithValue(Bytes("05 ") + Bytes(bytes));
    EXPECT_EQ(Hex(WriteBinaryStream(ReadBinaryStream(stream))), Hex(stream));
  }
}

TEST(FormStreams, Utf16StringOfTypeTwentyOneReadsAndWritesBack) {
  // Type 0x15 holds three UTF-16 units, E9 00, 41 00 and AC 20, which are é, A and €. Writing
  // keeps type 0x15.
  const std::string stream = StreamWithValue(Bytes("15 03 00 00 00 E9 00 41 00 AC 20"));
  TFormObject o = ReadBinaryStream(stream);
  EXPECT_EQ(o.Properties[0].Value.Text, "\u00E9A\u20AC");
  EXPECT_EQ(Hex(WriteBinaryStream(o)), Hex(stream));
  // 0x16 (22) is not an accepted value type.
  EXPECT_THROW(ReadBinaryStream(StreamWithValue(Bytes("16 00"))), EFormStreamError);
}

TEST(FormStreams, ResourceHeaderBytes) {
  TFormObject form;
  form.ClassName = "TFBix";
  form.Name = "FBix";
  form.Properties = {{"Left", TFormValue::Integer(8)},
                     {"Width", TFormValue::Integer(300)},
                     {"Caption", TFormValue::String("H\u00E9")}};
  std::string file = WriteResourceFile(form);
  // The header is 0xFF followed by resource type 0x0A, then the class name upper-cased and
  // zero-terminated, then a 4-byte data size. The size 0x2D = 45 counts the stream that follows: 4
  // + 6 + 5 + 7 + 9 + 12 + 2 bytes. Width 300 is int16 2C 01, and é is the single byte E9.
  EXPECT_EQ(Hex(file), Hex(Bytes("FF 0A 00 'TFBIX' 00 30 10 2D 00 00 00"
                                 " 'TPF0' 05 'TFBix' 04 'FBix'"
                                 " 04 'Left' 02 08"
                                 " 05 'Width' 03 2C 01"
                                 " 07 'Caption' 06 02 'H' E9"
                                 " 00 00")));
  EXPECT_EQ(ReadResourceFile(file), form);
}

TEST(FormStreams, BinaryErrors) {
  // Cut anywhere, a stream is refused with a message, never read past its end.
  std::string whole = WriteBinaryStream(ReadTextForm(kFixture));
  // Each proper prefix of a valid stream must fail with a message rather than read beyond its end.
  // Prefixes shorter than 4 bytes lack a full signature; longer ones are reported as truncated.
  for (size_t n = 0; n < whole.size(); ++n) {
    std::string cut = whole.substr(0, n);
    std::string message = ExpectFormError([&] { ReadBinaryStream(cut); });
    EXPECT_TRUE(message.find(n < 4 ? "signature incorrecte" : "flux tronqué") != std::string::npos)
        << n << ": " << message;
  }

  struct Case {
    std::string stream;
    const char* message;
  };
  // Offsets are counted from the start of the stream. In the long-string case the value type sits
  // at 9 and the 4-byte length 0x7FFFFFFF follows it, so the string bytes would start at 14. In
  // the flags case the child position follows the flags byte at offset 5, but 06 there is a string
  // type, not an integer. The last case is 300 nested list openings.
  const Case cases[] = {
      {Bytes("'TPF1' 01 'T' 00 00 00"), "signature incorrecte à l'octet 0"},
      {StreamWithValue(Bytes("16")), "type de valeur 22 inconnu à l'octet 9"},
      {StreamWithValue(Bytes("FF")), "type de valeur 255 inconnu à l'octet 9"},
      {StreamWithValue(Bytes("0C FF FF FF 7F 'abc'")), "flux tronqué en lisant la chaîne à l'octet 14"},
      {StreamWithValue(Bytes("0E 06 01 'x' 00")), "l'élément de collection ne commence pas par une liste à l'octet 10"},
      {Bytes("'TPF0' F2 06 01 'x' 01 'T' 00 00 00"), "la position de l'enfant n'est pas un entier à l'octet 5"},
      {Bytes("'TPF0' 00 00 00 00"), "nom de classe vide à l'octet 4"},
      {StreamWithValue(std::string(300, '\x01')), "imbriqués trop profondément"},
  };
  for (const Case& c : cases) {
    std::string message = ExpectFormError([&] { ReadBinaryStream(c.stream); });
    EXPECT_TRUE(message.find(c.message) != std::string::npos) << message;
  }

  // What a stream cannot hold is refused, not written to be misread.
  struct Unwritable {
    TFormObject object;
    const char* message;
  };
  // Builds an object that has only a class name.
  auto named = [](std::string className) {
    TFormObject o;
    o.ClassName = std::move(className);
    return o;
  };
  TFormObject nullInList = OneProperty(TFormValue::List({TFormValue(), TFormValue::Integer(1)}));
  TFormObject unnamedProperty = OneProperty(TFormValue::Integer(1));
  unnamedProperty.Properties[0].Name.clear();
  // The writer refuses each of these. A name is written after a one-byte length, so 256 bytes
  // cannot be stored. Names are Windows-1252. A Null value is the byte 00, which in a list would
  // be read as the end of the list.
  const Unwritable unwritable[] = {
      {named("T\u03A9"), "ne peut pas s'écrire en Windows-1252"},
      {named(std::string(256, 'T')), "nom de plus de 255 octets"},
      {named(""), "sans nom de classe"},
      {unnamedProperty, "propriété sans nom"},
      {nullInList, "Null ne peut pas être un élément de liste"},
  };
  for (const Unwritable& c : unwritable) {
    std::string message = ExpectFormError([&] { WriteBinaryStream(c.object); });
    EXPECT_TRUE(message.find(c.message) != std::string::npos) << message;
  }
}

TEST(FormStreams, ResourceHeaderErrors) {
  // This stream is 13 bytes: 9 bytes of prefix, 02 01 for the value and 00 00.
  std::string stream = WriteBinaryStream(OneProperty(TFormValue::Integer(1)));
  std::string size = Bytes("0E 00 00 00");  // one byte more than the stream holds
  struct Case {
    std::string file;
    const char* message;
  };
  // The resource name ends at the first zero byte, and the 4-byte size starts at offset 7, so data
  // starts at 11. In the last case a size of 5 covers only 'TPF0' and 01; the class name byte at
  // offset 16 lies beyond it, so the stream reader stops at the declared size and not at the end
  // of the file.
  const Case cases[] = {
      {"", "0xFF attendu à l'octet 0"},
      {stream, "0xFF attendu à l'octet 0"},
      {Bytes("FF 0A"), "tronqué à l'octet 2"},
      {Bytes("FF 0E 00 'T' 00 30 10 0F 00 00 00") + stream, "type de ressource 14 à l'octet 1"},
      {Bytes("FF 0A 00 'T'"), "nom de ressource non terminé"},
      {Bytes("FF 0A 00 'T' 00 30 10 0F"), "tronqué à l'octet 8"},
      {Bytes("FF 0A 00 'T' 00 30 10") + size + stream, "taille de données 14 à l'octet 7 mais seuls 13 octets suivent"},
      {Bytes("FF 0A 00 'T' 00 30 10 05 00 00 00 'TPF0' 01 'T'"),
       "flux tronqué en lisant le nom de classe à l'octet 16"},
  };
  for (const Case& c : cases) {
    std::string message = ExpectFormError([&] { ReadResourceFile(c.file); });
    EXPECT_TRUE(message.find(c.message) != std::string::npos) << message;
  }
}

TEST(FormStreams, TextErrors) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"", "ligne 1 : \"object\" attendu à la fin du texte"},
      {"TPF0", "ligne 1 : \"object\" attendu devant \"TPF0\""},
      {"object A: TA\n  Caption = 'abc\nend\n", "ligne 2 : chaîne non terminée"},
      {"object A: TA\n  Left 8\nend\n", "ligne 2 : \"=\" attendu devant \"8\""},
      {"object A: TA\n  Left = 8\n", "ligne 3 : propriété, objet ou \"end\" attendu à la fin du texte"},
      {"object A: TA\n  Left = 8x\nend\n", "ligne 2 : nombre mal formé"},
      {"object A: TA\n  Left = 99999999999999999999\nend\n", "ligne 2 : entier hors limites"},
      {"object A: TA\n\n  Left = ?\nend\n", "ligne 3 : valeur attendue devant \"?\""},
      {"object A: TA\n  Data = {ABC}\nend\n", "ligne 2 : chiffres hexadécimaux ou \"}\" attendus"},
      {"object A: TA\n  S = [a b]\nend\n", "ligne 2 : \",\" ou \"]\" attendu"},
      {"object A: TA\n  L = (1 2\nend\n", "ligne 3 : valeur attendue devant \"end\""},
      {"object A: TA\n  C = <\n    thing\n  end>\nend\n", "ligne 3 : \"item\" ou \">\" attendu devant \"thing\""},
      {"object A: TA\n  T = 'a' +\nend\n", "ligne 3 : chaîne attendue après \"+\""},
      {"object A: TA\n  T = #\nend\n", "ligne 2 : code de caractère attendu"},
      {"object A: TA\n  T = #1114112\nend\n", "ligne 2 : code de caractère hors limites"},
      {"object A: TA\nend\nend\n", "ligne 3 : texte après le dernier \"end\""},
      {"object A:\n", "ligne 2 : nom de classe attendu à la fin du texte"},
  };
  for (const Case& c : cases) {
    std::string message = ExpectFormError([&] { ReadTextForm(c.text); });
    EXPECT_TRUE(message.find(c.message) != std::string::npos) << c.text << "\n-> " << message;
  }
  // 300 opening brackets go deeper than the text reader accepts.
  std::string deep = "object A: TA\n  L = " + std::string(300, '(') + "\nend\n";
  EXPECT_NE(ExpectFormError([&] { ReadTextForm(deep); }).find("imbriqués trop profondément"), std::string::npos);
}

TEST(FormStreams, TextReadingIsLenient) {
  // Hand-written and Windows-written texts: CR LF, tabs, any case, strings
  // joined with "+" or directly, codes in hex, Windows-1252 bytes.
  std::string text =
      "\xEF\xBB\xBF"
      "OBJECT A :TA [1]\r\n"
      "\tLeft=$10  Top   =   -$1\r\n"
      "  Caption = 'a'#65 + \r\n\r\n  'b'#$43\r\n"
      "  Visible = TRUE Ratio = 2.5E3 Items=('x''y' #10)\r\n"
      "  Set = [ a ,b ]\r\n"
      "  Panels = < ITEM End >\r\n"
      "  Object B: TB END\r\n"
      "End\r\n";
  TFormObject o = ReadTextForm(text);
  // "[1]" on the top object gives ffChildPos with Position 1.
  EXPECT_EQ(o.Flags, ffChildPos);
  EXPECT_EQ(o.Position, 1);
  EXPECT_EQ(o.FindProperty("Left")->Value, TFormValue::Integer(16));
  EXPECT_EQ(o.FindProperty("Top")->Value, TFormValue::Integer(-1));
  EXPECT_EQ(o.FindProperty("Caption")->Value.Text, "aAbC");
  EXPECT_EQ(o.FindProperty("Visible")->Value, TFormValue::Boolean(true));
  EXPECT_EQ(o.FindProperty("Ratio")->Value, TFormValue::Extended(2500));
  EXPECT_EQ(o.FindProperty("Items")->Value,
            TFormValue::List({TFormValue::String("x'y"), TFormValue::String("\n")}));
  EXPECT_EQ(o.FindProperty("Set")->Value, TFormValue::Set({"a", "b"}));
  EXPECT_EQ(o.FindProperty("Panels")->Value.Collection.size(), 1u);
  ASSERT_EQ(o.Children.size(), 1u);
  EXPECT_EQ(o.Children[0].ClassName, "TB");

  // A text form saved in Windows-1252 rather than with #codes, even behind a
  // UTF-8 byte order mark.
  for (std::string mark : {"", "\xEF\xBB\xBF"}) {
    // The bytes E9 and 80 inside the quotes are taken as Windows-1252 é and €, both with and
    // without the UTF-8 byte order mark.
    TFormObject latin = ReadTextForm(mark + "object A: TA\n  Caption = 'Caf\xE9 \x80'\nend\n");
    EXPECT_EQ(latin.FindProperty("Caption")->Value.Text, "Caf\u00E9 \u20AC") << mark;
  }
}

TEST(FormStreams, StringKinds) {
  // Text -> binary picks the kind the class library would: short 8-bit,
  // long 8-bit past 255 bytes, wide when Windows-1252 cannot hold it. In the
  // binary, 8-bit bytes are Windows-1252 (0x80 is the euro sign).
  struct Case {
    std::string text;
    TFormValueType type;
  };
  const Case cases[] = {
      {"abc", vaString},
      {std::string(255, 'a'), vaString},
      {std::string(256, 'a'), vaLString},
      {"\u20AC\u00FF", vaString},
      {"\u0100", vaWString},
      {"\U0001F600", vaWString},
  };
  // 255 bytes still fits a short 8-bit string and 256 needs a long one. € and ÿ exist in
  // Windows-1252 but U+0100 does not, so that text goes wide. Each case must also survive the trip
  // through text.
  for (const Case& c : cases) {
    TFormObject o = OneProperty(TFormValue::String(c.text));
    TFormObject back = ReadBinaryStream(WriteBinaryStream(o));
    EXPECT_EQ(back.Properties[0].Value.Type, c.type) << c.text;
    EXPECT_EQ(back.Properties[0].Value.Text, c.text);
    EXPECT_EQ(ReadTextForm(WriteTextForm(back)), back) << c.text;
  }
  // A lone 0xD800 in a wide string (the second read) becomes U+FFFD.
  EXPECT_EQ(ReadBinaryStream(StreamWithValue(Bytes("06 01 80"))).Properties[0].Value.Text, "\u20AC");
  // A lone half of a surrogate pair cannot be UTF-8.
  EXPECT_EQ(ReadBinaryStream(StreamWithValue(Bytes("12 01 00 00 00 00 D8"))).Properties[0].Value.Text,
            "\uFFFD");
}

TEST(FormStreams, FormFiles) {
  TFormObject form = ReadTextForm(kFixture);
  std::string path = UserDataFolder() + "/Form.dfm";
  ForceDirectories(UserDataFolder());
  struct Case {
    TFormFileKind kind;
    std::string start;
  };
  const Case cases[] = {
      {TFormFileKind::Resource, Bytes("FF 0A 00 'TFICHE' 00")},
      {TFormFileKind::Binary, "TPF0"},
      {TFormFileKind::Text, "object Fiche: TFiche\n"},
  };
  for (const Case& c : cases) {
    // All three kinds are saved in turn to the same path. Each file must start with its kind's
    // marker, be recognised from its bytes alone, and load back to the same form. The resource
    // name is the class name upper-cased.
    SaveFormFile(path, form, c.kind);
    std::string bytes = *ReadFileBytes(path);
    EXPECT_EQ(bytes.substr(0, c.start.size()), c.start);
    EXPECT_EQ(DetectFormFileKind(bytes), c.kind);
    EXPECT_EQ(LoadFormFile(path), form);
  }
  // A missing file is reported as EFileError, not as a form error.
  EXPECT_THROW(LoadFormFile(path + ".missing"), EFileError);
  WriteFileAtomic(path, "object A: TA\n  Left = \nend\n");
  const std::string message = ExpectFormError([&] { LoadFormFile(path); });
  EXPECT_NE(message.find("\"" + path + "\" ne peut pas être utilisé : Fiche texte, ligne 3"), std::string::npos);
}
