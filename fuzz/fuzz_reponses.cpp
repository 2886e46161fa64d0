// Answers from the line: any chunking of any bytes, collected by read and
// write requests and decoded, must end cleanly.
#include <cstdint>
#include <string>

#include "core/Requetes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string octets(reinterpret_cast<const char*>(data), size);
  for (const char* commande : {"\x02" "200000\x03", "\x02" "8012F05A5C\x03", "\x02" "90\x03"}) {
    TRequete requete(nullptr, commande, nullptr);
    size_t debut = 0;
    while (debut < octets.size()) {
      // The first byte of each chunk tells its length, as a line delivers pieces.
      size_t longueur = 1 + uint8_t(octets[debut]) % 64;
      if (requete.Recevoir(nullptr, octets.substr(debut, longueur), 0)) break;
      debut += longueur;
    }
    requete.ReponseDecodee.clear();
    (void)requete.ReponseBinaire();
  }
  return 0;
}
