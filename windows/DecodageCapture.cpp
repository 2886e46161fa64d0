/*
 * Splits a byte stream into groups of two 7-bit bytes per channel and appends one sample to each
 * channel when a group completes. The partial group in tampon_ carries over between chunks, and
 * with no channels every byte is ignored.
 */
#include "windows/DecodageCapture.h"

TDecodeurCapture::TDecodeurCapture(int nbCanaux)
    : canaux_(size_t(nbCanaux > 0 ? nbCanaux : 0)), tampon_(canaux_.size() * 2) {}

void TDecodeurCapture::Decoder(std::string_view octets) {
  if (tampon_.empty()) return;
  for (char c : octets) {
    uint8_t b = uint8_t(c);
    // A byte with bit 7 set in mid-group counts one error and restarts the group with that byte.
    // At position 0 the bit is only masked: bytes 0x81, 0x05 give 1 * 128 + 5 = 133.
    if ((b & 0x80) && nbTampon_ > 0) {
      ++erreurs_;
      nbTampon_ = 0;
    }
    tampon_[nbTampon_++] = b & 0x7F;
    if (nbTampon_ == tampon_.size()) {
      for (size_t k = 0; k < canaux_.size(); ++k) canaux_[k].push_back(tampon_[2 * k] * 128 + tampon_[2 * k + 1]);
      nbTampon_ = 0;
    }
  }
}
