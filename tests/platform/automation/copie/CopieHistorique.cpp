// Another copy of the program as far as the history is concerned: it keeps
// its sends in the same data folder as the test and hands write records to
// the history program, for a test that kills it (kill -9) midway.
//
//   copie_historique COUNT
//
// Sends COUNT write records ("0.1", text "N", mode 1, N from 1), prints
// "envoye" once they are handed to the client, then serves until killed.
#include <QCoreApplication>

#include <cstdio>
#include <string>

#include "platform/automation/ClientHistorique.h"
#include "platform/rtl/Files.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: copie_historique COUNT\n");
    return 2;
  }
  auto client = TServeurHistorique::Creer();
  if (!client) return 1;
  client->Conserver(ProgramDataFolder() + "HistoriqueEnAttente.txt", nullptr);
  for (int i = 1; i <= std::stoi(argv[1]); ++i) client->EnvoyerParametres("0.1", std::to_string(i), 1);
  std::printf("envoye\n");
  std::fflush(stdout);
  return app.exec();
}
