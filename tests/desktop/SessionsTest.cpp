/*
 * Tests three session components: the one-instance guard, the autostart entry and the shutdown
 * action. The one-instance test launches a helper program through a shell pipe and reads its
 * one-line answer. The helper's first word says whether its own check found the instance alone,
 * and its second word says whether it would go on to show its main form. The shutdown test puts a
 * scripted fake login manager on a private bus and compares each method call it logs with the
 * action and Force flag that produced it.
 */
#include "desktop/dskSessions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/forms/Forms.h"
#include "platform/rtl/Files.h"
#include "platform/win/Application.h"
#include "tests/support/BusPrive.h"
#include "tests/support/EventLoop.h"

namespace {

// What the other process said.
std::string AutreInstance(const std::string& titre, const std::string& identifiant) {
  // The title and identifier are put inside single quotes so that a title with spaces reaches the
  // helper as one argument.
  std::string commande = std::string(KALDER_AUTRE_INSTANCE) + " '" + titre + "' '" + identifiant + "'";
  FILE* p = popen(commande.c_str(), "r");
  char ligne[64] = {};
  // If the helper printed nothing, the result is an empty string, which fails every comparison
  // below.
  if (!fgets(ligne, sizeof ligne, p)) ligne[0] = 0;
  pclose(p);
  std::string r = ligne;
  // The helper ends its answer with a newline, which is stripped so it compares equal to the two
  // bare words.
  if (!r.empty() && r.back() == '\n') r.pop_back();
  return r;
}

}  // namespace

TEST(OneInstance, ASecondProcessFindsTheFirstBringsItForwardAndEnds) {
  Application->Title = "Kalder essai";
  TForm principale(nullptr);
  Application->SetMainForm(&principale);
  auto* instance = new TdskOneInstance(nullptr);
  instance->Identifier = "un";
  // The name joins the application title, "OneInstance" and the identifier with dots.
  EXPECT_EQ(instance->InstanceName(), "Kalder essai.OneInstance.un");
  ASSERT_TRUE(instance->Check());
  // The main form is still hidden here, so the Visible check below can only pass if the second
  // process's request is what shows it.
  EXPECT_FALSE(principale.Visible());

  // The same title and identifier make the helper find this instance, so it answers "deja" and
  // would not show its own form.
  EXPECT_EQ(AutreInstance("Kalder essai", "un"), "deja fin");
  // The first one was asked to come forward.
  EXPECT_TRUE(ProcessEventsUntil([&] { return principale.Visible(); }));
  // A different identifier gives a different name, so the helper finds no other instance.
  EXPECT_EQ(AutreInstance("Kalder essai", "deux"), "seule suite");

  delete instance;
  // Once this instance is deleted, its name is free and the helper is alone again.
  EXPECT_EQ(AutreInstance("Kalder essai", "un"), "seule suite");
  Application->SetMainForm(nullptr);
}

TEST(AutoRun, TheAutostartEntryQuotesTheProgramAndGoesWithTheSetting) {
  struct Cas {
    std::string programme, exec;
  };
  const Cas cas[] = {
      {"/opt/kalder/bin/kalder", "\"/opt/kalder/bin/kalder\""},
      {"/opt/mon kalder/kalder", "\"/opt/mon kalder/kalder\""},
      {"/opt/k$1/\"k\"", "\"/opt/k\\\\$1/\\\\\"k\\\\\"\""},
      {"/opt/100%/kalder", "\"/opt/100%%/kalder\""},
  };
  // Each expected value wraps the path in double quotes, puts two backslashes before every $ and
  // ", and doubles %.
  for (const Cas& c : cas) EXPECT_EQ(dskDesktopExec(c.programme), c.exec) << c.programme;

  TdskAutoRun autorun(nullptr);
  // A new component starts with autostart off.
  EXPECT_FALSE(autorun.AutoRun());
  autorun.SetKind(aekUserRun);
  autorun.SetFileName("/opt/mon kalder/kalder");
  const std::string fichier = UserConfigFolder() + "/autostart/kalder.desktop";
  // The entry lives in the user's autostart folder and is named after the program file's base
  // name.
  EXPECT_EQ(dskAutoRunFile(aekUserRun, autorun.FileName()), fichier);
  EXPECT_FALSE(FileExists(fichier));
  autorun.SetAutoRun(true);
  EXPECT_EQ(*ReadFileBytes(fichier),
            "[Desktop Entry]\nType=Application\nName=kalder\nExec=\"/opt/mon kalder/kalder\"\n"
            "X-GNOME-Autostart-enabled=true\n");
  EXPECT_TRUE(autorun.Registered());
  // RunOnce rewrites the existing file so that its Exec deletes the entry before the program runs.
  autorun.SetKind(aekUserRunOnce);  // entry rewritten: it removes itself first
  EXPECT_NE(ReadFileBytes(fichier)->find("Exec=sh -c \"rm -f"), std::string::npos);
  autorun.SetAutoRun(false);
  EXPECT_FALSE(FileExists(fichier));
  // The service kind cannot be registered, so turning it on leaves it unregistered and sets an
  // error text.
  autorun.SetKind(aekServiceRun);
  autorun.SetAutoRun(true);
  EXPECT_FALSE(autorun.Registered());
  EXPECT_FALSE(autorun.Error().empty());
}

TEST(Shutdown, EachActionReachesTheLoginManagerUnlessVetoed) {
  TBusPrive bus(true);
  // The script makes Reboot fail with a NotAllowed error and lets the other methods through.
  TFauxPair login(bus, "org.freedesktop.login1");
  login.Script(LigneFauxPair({"Reboot", "*", "!org.freedesktop.login1.NotAllowed"}) + "\n");
  // The LogOff case expects this session id as its TerminateSession argument.
  setenv("XDG_SESSION_ID", "c7", 1);
  TdskShutdown arret(nullptr);
  struct Cas {
    TdskShutdownActionType action;
    bool force;
    std::string appel;
    bool accepte;
  };
  // Each logged call is the method name and its argument, separated by a tab; the argument is the
  // opposite of Force (PowerOff with Force off sends true), and aatShutdown maps to Halt.
  const Cas cas[] = {
      {aatPowerOff, false, "PowerOff\ttrue", true}, {aatShutdown, true, "Halt\tfalse", true},
      {aatReboot, false, "Reboot\ttrue", false},    {aatLogOff, false, "TerminateSession\tc7", true},
      {aatSuspend, true, "Suspend\tfalse", true},   {aatHibernate, false, "Hibernate\ttrue", true},
  };
  for (const Cas& c : cas) {
    login.ViderJournal();
    arret.ActionType = c.action;
    arret.Force = c.force;
    EXPECT_EQ(arret.Execute(), c.accepte) << c.appel;
    EXPECT_EQ(login.Journal(), std::vector<std::string>{c.appel});
    if (!c.accepte) {
      EXPECT_NE(arret.Error().find("NotAllowed"), std::string::npos) << arret.Error();
    }
  }

  login.ViderJournal();
  // A handler that vetoes makes Execute return false before anything reaches the bus.
  arret.OnQueryShutdown = [](TComponent*, bool& peut) { peut = false; };
  EXPECT_FALSE(arret.Execute());
  EXPECT_TRUE(login.Journal().empty());
}
