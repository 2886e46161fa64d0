#pragma once
// Captured curves as files hold them: raw samples of each curve with the
// conversion that turns them into the values shown, read from and written to
// capture files (".cpc", an INI text), and read from the older binary
// capture files. Parsing only: the curve window does the I/O.
//
// A raw sample r of index k is shown at x = (k - OrigineTemps) / Cadence,
// y = (r - Zero) / Ratio.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Exceptions.h"

class TMemIniFile;

struct TCourbeCapture {
  std::string Titre;
  std::string Unite;
  std::string UniteTemps;
  double Zero = 0.0;
  double Ratio = 1.0;
  double OrigineTemps = 0.0;
  double Cadence = 1.0;
  std::vector<double> Bruts;

  double X(size_t k) const { return (double(k) - OrigineTemps) / Cadence; }
  double Y(size_t k) const { return (Bruts[k] - Zero) / Ratio; }
};

struct TCapture {
  std::string Titre;
  std::vector<TCourbeCapture> Courbes;
  // A Ratio or a Cadence of 0 or below was read as 1: the values would
  // otherwise be infinite.
  bool ValeursCorrigees = false;
  // Data rows read, and the rows of the file left after the first row that
  // is missing or has not one field per curve (that row ends the data).
  size_t LignesLues = 0;
  size_t LignesIgnorees = 0;
  // With rows left: the line of the file (from 1, as an editor counts) of
  // the row that ended the data, or where that row is missing.
  size_t LigneArret = 0;
};

// A capture file that cannot be read; the message says why.
class ECaptureIllisible : public Exception {
public:
  using Exception::Exception;
};

// The text of a capture file (UTF-8), given to `ecrire` in pieces in their
// order: section "Config" and one "Data" key per sample row. Rows go up to
// the longest curve; a curve that has ended leaves its field empty, so every
// row keeps one field per curve. The time origin of each curve is kept under
// "Origine".
void EcrireCpc(const TCapture& capture, const std::function<void(std::string_view)>& ecrire);

// Reads a capture file's text. Lists that do not hold one item per curve
// keep their defaults; the data end at the first row without one field per
// curve, and the rows left are counted. ECaptureIllisible for a sample that
// is no number, a "Mesures" that is no count, or rows none of which is read
// (the first one has not "Mesures" fields).
TCapture LireCpc(const TMemIniFile& ini);

enum class TLectureAncienne {
  Autre,     // not this format: try the INI reader
  Lue,       // `capture` holds the file
  Invalide,  // this format, but cut short or inconsistent: `raison` says where
};

// The older binary format. The whole file is checked before anything is
// returned: a count that runs past the end of the bytes makes it Invalide.
TLectureAncienne LireAncienFormat(std::string_view octets, TCapture& capture, std::string& raison);

// Ratio and Cadence of 0 or below become 1; true when one did.
bool CorrigerConversion(TCourbeCapture& courbe);
