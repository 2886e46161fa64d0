/*
 * Checks how link error numbers become text and exceptions. ErrorMsg gives the message for a code,
 * LinkMessageTable exposes the sorted table behind it, and CheckException turns a negative code
 * into its exception class or passes the code through. The tests expect a code and its negation to
 * share one text, and system texts to come back flattened to one line. They also expect group
 * classes to catch their members, and a port that is still loading to hold errors back.
 */
#include "link/LinkErrors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <typeinfo>

#include "link/LinkPort.h"

// The cases pair 2001 with -2001 to show that the sign is ignored. Some codes, such as 15100, have
// an empty expected text.
TEST(ErrorMsg, TextOfANumberWhateverItsSign) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {0, "OK"},
      {-2001, "ie_BadId - Specified comport doesn't exist"},
      {2001, "ie_BadId - Specified comport doesn't exist"},
      {-3006, "Output buffer too small for block"},
      {-5, "File access denied"},
      {-13935, "TAPI device does not support voice extensions"},
      {15102, "WriteCom"},
      {15100, ""},
      {-31, "Un périphérique attaché au système ne fonctionne pas correctement. "},  // the system's text, one line
      {-29999, ""},                                                   // neither knows it
  };
  // The streamed code names the failing case, since every case runs inside this one test.
  for (const auto& c : cases) EXPECT_EQ(ErrorMsg(c.code), c.text) << c.code;
}

TEST(ErrorMsg, SystemTextsComeOnOneLine) {
  // 995's text has a line break in the middle and one at the end.
  EXPECT_EQ(ErrorMsg(-995),
            "L'opération d'entrée/sortie a été abandonnée en raison de l'arrêt d'un thread ou à la demande d'une "
            "application. ");
}

// A strict less-than on absolute values checks order and uniqueness at once: entries 2001 and
// -2001 would compare equal and fail. That matters because ErrorMsg gives a code and its negation
// the same text.
TEST(ErrorMsg, TableIsSortedWithoutDuplicateNumbers) {
  size_t count = 0;
  const TLinkMessage* table = LinkMessageTable(count);
  // The lower bound keeps an empty or truncated table from passing the order check trivially.
  ASSERT_GT(count, 300u);
  for (size_t i = 1; i < count; ++i)
    EXPECT_LT(std::abs(table[i - 1].MessageNumber), std::abs(table[i].MessageNumber)) << table[i].MessageNumber;
}

namespace {

// Builds a predicate that matches the exact dynamic type, so a subclass of E does not count.
// Catching by ELinkException& alone could not tell EBadId from its base.
template <class E>
std::function<bool(const std::exception&)> Is() {
  return [](const std::exception& e) { return typeid(e) == typeid(E); };
}

}  // namespace

// Each case expects an exact class. Codes without a class of their own raise plain ELinkException
// with ErrorCode 0 and the generic "Link exception" text.
TEST(CheckException, RaisesTheClassOfTheCode) {
  struct Case {
    int code;
    std::function<bool(const std::exception&)> is;
    // The code the exception must carry, which is not always the code passed in.
    int errorCode;
    const char* message;
  } cases[] = {
      {-2001, Is<EBadId>(), -2001, "ie_BadId - Specified comport doesn't exist"},
      {-2007, Is<ECommNotOpen>(), -2007, "ie_NOpen - device not open"},
      {-2008, Is<EAlreadyOpen>(), -2008, "ie_Open - device already open"},
      {-2011, Is<ENoPortSelected>(), -2011, "The ComNumber property of the TLinkComPort has not been set"},
      {-3006, Is<EOutputBufferTooSmall>(), -3006, "Output buffer too small for block"},
      {-3007, Is<EBufferIsEmpty>(), -3007, "Buffer is empty"},
      {-1002, Is<EBadArgument>(), -1002, "Bad argument passed to function"},
      {-5003, Is<EBadTriggerHandle>(), -5003, "Bad trigger handle"},
      {-13935, Is<ETapiVoiceNotSupported>(), -13935, "TAPI device does not support voice extensions"},
      {-13980, Is<ERasLoadFail>(), -13980, "Failed to find/load RASAPI32.DLL"},
      {-7003, Is<EInternal>(), -7003, nullptr},
      {-6008, Is<EProtocol>(), -6008, nullptr},
      // Codes without a class of their own, and unknown ones.
      {-1, Is<ELinkException>(), 0, "Link exception"},
      {-3002, Is<ELinkException>(), 0, "Link exception"},
      {-4012, Is<ELinkException>(), 0, "Link exception"},
  };
  // Every code must throw; reaching ADD_FAILURE means CheckException returned normally.
  for (const auto& c : cases) {
    try {
      CheckException(nullptr, c.code);
      ADD_FAILURE() << c.code << " raised nothing";
    } catch (const ELinkException& e) {
      EXPECT_TRUE(c.is(e)) << c.code << " raised " << typeid(e).name();
      EXPECT_EQ(e.ErrorCode, c.errorCode) << c.code;
      if (c.message) {
        EXPECT_EQ(e.Message(), c.message) << c.code;
      }
    }
  }
}

// -5 is caught as EInOutError carrying the positive 5, not -5. -8 is expected to surface as
// std::bad_alloc rather than a link exception class.
TEST(CheckException, FileErrorsAreRunTimeLibraryErrors) {
  try {
    CheckException(nullptr, -5);
    ADD_FAILURE();
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, 5);
    EXPECT_EQ(e.Message(), "File access denied");
  }
  EXPECT_THROW(CheckException(nullptr, -8), std::bad_alloc);
}

// EXPECT_THROW catches by reference, so each specific class must be the group class or derive from
// it; for example, ECommNotOpen for -2007 must be an EOpenComm.
TEST(CheckException, GroupsCatchTheirMembers) {
  EXPECT_THROW(CheckException(nullptr, -2007), EOpenComm);
  EXPECT_THROW(CheckException(nullptr, -3006), ESerialIO);
  EXPECT_THROW(CheckException(nullptr, -13801), ETapi);
  EXPECT_THROW(CheckException(nullptr, -5001), ETrigger);
}

// Zero and positive codes come back unchanged. Between BeginLoading and Loaded, CheckException
// returns the error instead of throwing, and Loaded restores throwing.
TEST(CheckException, PassesSuccessAndStatusAndHoldsBackWhileLoading) {
  EXPECT_EQ(CheckException(nullptr, 0), 0);
  EXPECT_EQ(CheckException(nullptr, 4101), 4101);
  TLinkComPort port(nullptr);
  port.BeginLoading();
  EXPECT_EQ(CheckException(&port, -2007), -2007);
  port.Loaded();
  EXPECT_THROW(CheckException(&port, -2007), ECommNotOpen);
}

// A caller's message replaces the table text, while the class and ErrorCode stay those of -2008.
// The check only asks that the custom text appears in the message.
TEST(CheckException, AMessageOfOurOwnKeepsTheClassAndCode) {
  try {
    CheckException(nullptr, -2008, "Permission denied on /dev/ttyUSB0: the user is not in the 'dialout' group");
    ADD_FAILURE();
  } catch (const EAlreadyOpen& e) {
    EXPECT_EQ(e.ErrorCode, -2008);
    EXPECT_NE(e.Message().find("dialout"), std::string::npos);
  }
}
