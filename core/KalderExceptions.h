#pragma once
// The core's exceptions. Request outcomes are result codes, never these:
// exceptions are for refused values, bad definition lines and misuse.
#include "platform/rtl/Exceptions.h"

class EKalder : public Exception {
public:
  using Exception::Exception;
};

#define KALDER_EXCEPTION(Name)  \
  class Name : public EKalder { \
  public:                       \
    using EKalder::EKalder;     \
  }

KALDER_EXCEPTION(EVPileMessagePleine);  // a node's queue is full (message: the node's name)
KALDER_EXCEPTION(ECreationVariable);    // a bad variable line
KALDER_EXCEPTION(ECreationPage);        // a bad page line
KALDER_EXCEPTION(EVariableSansPage);    // the variable lies in no page (message: its address)
KALDER_EXCEPTION(EEcritureInterdite);   // the variable may not be written (message: its address)
KALDER_EXCEPTION(EErreurValeur);        // a text refused (message: the text and why, in French)
KALDER_EXCEPTION(EErreurBuffer);        // a buffer too short for the variable (message: its address)
KALDER_EXCEPTION(EVariableAbsent);      // no variable of that name

#undef KALDER_EXCEPTION
