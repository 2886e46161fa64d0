// The frame a window asks of the window manager for its border style and
// border icons, read back from the X server the way the window manager reads
// it (_MOTIF_WM_HINTS and the size hints), and what the window manager
// grants (_NET_WM_ALLOWED_ACTIONS, _NET_FRAME_EXTENTS).
#include <gtest/gtest.h>

#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Forms.h"
#include "shell/FAnnuaires.h"
#include "supervision/FLecteurs.h"
#include "tests/support/EventLoop.h"

namespace {

std::string Xprop(TForm* f, const std::string& property) {
  std::string command = "xprop -id " + std::to_string(f->Widget()->winId()) + " " + property;
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
  }
  return out;
}

// The numbers after "=" of an xprop line.
std::vector<unsigned long> Numbers(const std::string& line) {
  std::vector<unsigned long> n;
  size_t at = line.find('=');
  if (at == std::string::npos) return n;
  const char* p = line.c_str() + at + 1;
  for (char* end = nullptr;; p = end + (*end == ',' ? 1 : 0)) {
    unsigned long v = std::strtoul(p, &end, 0);
    if (end == p) break;
    n.push_back(v);
  }
  return n;
}

// The size hints hold the window at one size: no window manager resizes it,
// whatever actions it lists (icewm lists resizing and maximising all the same).
bool TailleFixe(TForm* f) {
  std::string hints = Xprop(f, "WM_NORMAL_HINTS");
  auto taille = [&](const std::string& label) {
    size_t at = hints.find(label);
    return at == std::string::npos ? std::string() : hints.substr(at + label.size(), hints.find('\n', at) - at - label.size());
  };
  std::string minimum = taille("minimum size:"), maximum = taille("maximum size:");
  return !minimum.empty() && minimum == maximum;
}

// What a user finds on the frame.
struct Cadre {
  bool titre, fermer, reduire, agrandir, redimensionnable;
};

// The buttons asked for in the Motif hints (flags, functions, decorations):
// a function or decoration left out of the flags is left to the window
// manager, that is granted.
Cadre Lire(TForm* f) {
  std::vector<unsigned long> mwm = Numbers(Xprop(f, "_MOTIF_WM_HINTS"));
  mwm.resize(3, 0);
  auto fonction = [&](unsigned long bit) { return !(mwm[0] & 1) || (mwm[1] & 1) || (mwm[1] & bit); };
  auto decoration = [&](unsigned long bit) { return !(mwm[0] & 2) || (mwm[2] & 1) || (mwm[2] & bit); };
  std::vector<unsigned long> bords = Numbers(Xprop(f, "_NET_FRAME_EXTENTS"));
  bords.resize(4, 0);
  std::string permis = Xprop(f, "_NET_WM_ALLOWED_ACTIONS");
  Cadre c;
  c.titre = bords[2] > 0;
  c.fermer = c.titre && fonction(0x20);
  c.reduire = c.titre && fonction(0x08) && decoration(0x20);
  c.agrandir = c.titre && fonction(0x10) && decoration(0x40);
  c.redimensionnable = permis.find("_NET_WM_ACTION_RESIZE") != std::string::npos && !TailleFixe(f);
  return c;
}

TForm* Fiche(TFormBorderStyle style, TBorderIcons icones) {
  auto* f = new TForm(nullptr);
  f->SetBorderStyle(style);
  f->SetBorderIcons(icones);
  f->SetBounds(100, 100, 300, 150);
  f->SetCaption("Cadre");
  return f;
}

}  // namespace

TEST(WindowFrames, BorderStyleAndBorderIconsGiveTheFrameAsked) {
  const TBorderIcons tous = biSystemMenu | biMinimize | biMaximize;
  struct Cas {
    const char* quoi;
    std::function<TForm*()> creer;
    Cadre attendu;
  };
  const std::vector<Cas> cas = {
      {"sizeable", [&] { return Fiche(bsSizeable, tous); }, {true, true, true, true, true}},
      {"sizeable, no maximise", [&] { return Fiche(bsSizeable, biSystemMenu | biMinimize); }, {true, true, true, false, true}},
      {"single", [&] { return Fiche(bsSingle, tous); }, {true, true, true, true, false}},
      {"single, no maximise", [&] { return Fiche(bsSingle, biSystemMenu | biMinimize); }, {true, true, true, false, false}},
      {"single, no system menu", [&] { return Fiche(bsSingle, biMinimize | biMaximize); }, {true, false, false, false, false}},
      {"single, no icons", [&] { return Fiche(bsSingle, 0); }, {true, false, false, false, false}},
      {"dialog", [&] { return Fiche(bsDialog, tous); }, {true, true, false, false, false}},
      {"dialog, no icons", [&] { return Fiche(bsDialog, 0); }, {true, false, false, false, false}},
      {"tool window", [&] { return Fiche(bsToolWindow, tous); }, {true, true, false, false, false}},
      {"tool window, no icons", [&] { return Fiche(bsToolWindow, 0); }, {true, false, false, false, false}},
      {"sizeable tool window", [&] { return Fiche(bsSizeToolWin, tous); }, {true, true, false, false, true}},
      {"no border", [&] { return Fiche(bsNone, tous); }, {false, false, false, false, false}},
      {"phone book", [] { return static_cast<TForm*>(new TFAnnuaire(nullptr, "/nonexistent/PhoneBook.ini")); },
       {true, false, false, false, false}},
      {"player", [] { return static_cast<TForm*>(new TFLecteur(nullptr)); }, {true, false, false, false, false}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.quoi);
    std::unique_ptr<TForm> f(c.creer());
    f->Show();
    // Managed: the window manager has said what it allows and, for a window
    // with a frame, what frame it draws, in either order.
    ASSERT_TRUE(ProcessEventsUntil([&] {
      return Xprop(f.get(), "_NET_WM_ALLOWED_ACTIONS").find('=') != std::string::npos &&
             (!c.attendu.titre || Xprop(f.get(), "_NET_FRAME_EXTENTS").find('=') != std::string::npos);
    }, 10000));
    Cadre vu = Lire(f.get());
    EXPECT_EQ(vu.titre, c.attendu.titre);
    EXPECT_EQ(vu.fermer, c.attendu.fermer);
    EXPECT_EQ(vu.reduire, c.attendu.reduire);
    EXPECT_EQ(vu.agrandir, c.attendu.agrandir);
    EXPECT_EQ(vu.redimensionnable, c.attendu.redimensionnable);
    // A frame that cannot be resized cannot be maximised either.
    if (!c.attendu.redimensionnable)
      EXPECT_TRUE(Xprop(f.get(), "_NET_WM_ALLOWED_ACTIONS").find("MAXIMIZE") == std::string::npos ||
                  TailleFixe(f.get()));
  }
}
