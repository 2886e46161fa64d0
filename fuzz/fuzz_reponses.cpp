// Answers from the line: any chunking of any bytes, collected by read and
// write requests and decoded, must end cleanly; an answer taken as good by a
// request that knows how many bytes it asked for (or the sizes it may have)
// decodes to that many.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Requetes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string octets(reinterpret_cast<const char*>(data), size);
  struct Cas {
    const char* commande;
    int32_t octets;
    std::vector<int32_t> tailles;
  };
  const Cas cas[] = {{"\x02" "200000\x03", 0, {}}, {"\x02" "200000\x03", 2, {}},     {"\x02" "300000\x03", 16, {}},
                     {"\x02" "4001\x03", 1, {}},   {"\x02" "8012F05A5C\x03", 0, {}}, {"\x02" "90\x03", 0, {}},
                     {"\x02" "10\x03", 0, {3, 7, 10, 13, 16}}};
  for (const Cas& c : cas) {
    TRequete requete(nullptr, c.commande, nullptr);
    requete.NbOctetsAttendus = c.octets;
    requete.TaillesAdmises = c.tailles;
    bool fini = false;
    for (size_t debut = 0; debut < octets.size() && !fini;) {
      // The first byte of each chunk tells its length, as a line delivers pieces.
      size_t longueur = 1 + uint8_t(octets[debut]) % 64;
      fini = requete.Recevoir(nullptr, octets.substr(debut, longueur), 0);
      debut += longueur;
    }
    if (fini && requete.Statut == reAucune && c.octets > 0 && requete.ReponseBinaire().size() != size_t(c.octets))
      __builtin_trap();
    const size_t n = requete.ReponseBinaire().size();
    if (fini && requete.Statut == reAucune && !c.tailles.empty() &&
        std::find(c.tailles.begin(), c.tailles.end(), int32_t(n)) == c.tailles.end())
      __builtin_trap();
    requete.ReponseDecodee.clear();
    (void)requete.ReponseBinaire();
  }
  return 0;
}
