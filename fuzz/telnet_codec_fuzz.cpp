// Bytes from a caller's telnet client, any at all. However the reads split them (whole, cut in two
// at a place the first byte picks, or one byte a read), the door gets the same data, sends the
// same answers and ends in the same state, and every answer is one whole option command. Towards
// the caller every 0xFF goes out doubled, so that the caller's side reads back exactly what the
// door sent.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support/fuzz_support.hpp"
#include "platform/telnet_codec.hpp"

using namespace tardex;

namespace {

constexpr char kIac = static_cast<char>(TelnetCodec::kIac);

// The last byte of the input says how the door stands when the bytes come: greeted first or
// not, and in text mode (Enter made one CR) or in a transfer's binary mode.
struct Setup {
  bool greeted = false;
  bool text_mode = true;
};

Setup SetupOf(std::string_view bytes) {
  const unsigned char last = bytes.empty() ? 0 : static_cast<unsigned char>(bytes.back());
  return {(last & 1) != 0, (last & 2) == 0};
}

struct Outcome {
  TelnetCodec codec;
  std::string data;
  std::string answers;
};

void Start(Outcome& o, const Setup& setup) {
  if (setup.greeted) o.codec.Greeting();
  o.codec.SetTextMode(setup.text_mode);
}

void DecodeWhole(Outcome& o, std::string_view bytes, const Setup& setup) {
  Start(o, setup);
  o.codec.Decode(bytes, o.data, o.answers);
}

void DecodeSplit(Outcome& o, std::string_view bytes, std::size_t at, const Setup& setup) {
  Start(o, setup);
  o.codec.Decode(bytes.substr(0, at), o.data, o.answers);
  o.codec.Decode(bytes.substr(at), o.data, o.answers);
}

void DecodeByteByByte(Outcome& o, std::string_view bytes, const Setup& setup) {
  Start(o, setup);
  for (std::size_t i = 0; i < bytes.size(); ++i) o.codec.Decode(bytes.substr(i, 1), o.data, o.answers);
}

void CheckSame(const Outcome& whole, const Outcome& other, const char* how) {
  if (other.data != whole.data) fuzz::Finding(std::string("other data when decoded ") + how);
  if (other.answers != whole.answers) fuzz::Finding(std::string("other answers when decoded ") + how);
  if (other.codec.Window() != whole.codec.Window())
    fuzz::Finding(std::string("another window when decoded ") + how);
  for (int option = 0; option < 256; ++option) {
    const auto o = static_cast<unsigned char>(option);
    if (other.codec.DoorDoes(o) != whole.codec.DoorDoes(o) ||
        other.codec.CallerDoes(o) != whole.codec.CallerDoes(o))
      fuzz::Finding("option " + std::to_string(option) + " stands otherwise when decoded " + how);
  }
}

// Answers are IAC, WILL/WONT/DO/DONT, an option: nothing else, never cut.
void CheckAnswers(const std::string& answers) {
  if (answers.size() % 3 != 0) fuzz::Finding("answers that are no whole commands");
  for (std::size_t i = 0; i < answers.size(); i += 3) {
    const auto verb = static_cast<unsigned char>(answers[i + 1]);
    if (answers[i] != kIac || verb < TelnetCodec::kWill || verb > TelnetCodec::kDont)
      fuzz::Finding("an answer that is no option command");
  }
}

// Removes the doubling: each 0xFF of the door's output must be one of a pair.
void CheckEncoded(std::string_view out) {
  const std::string wire = TelnetCodec::Encode(out);
  std::string undoubled;
  for (std::size_t i = 0; i < wire.size(); ++i) {
    if (wire[i] == kIac && (++i == wire.size() || wire[i] != kIac)) fuzz::Finding("a 0xFF went out alone");
    undoubled += wire[i];
  }
  if (undoubled != out) fuzz::Finding("the door's output went out changed");

  TelnetCodec caller;
  caller.SetTextMode(false);
  std::string data, answers;
  caller.Decode(wire, data, answers);
  if (data != out || !answers.empty()) fuzz::Finding("the door's output does not decode back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Setup setup = SetupOf(bytes);
  const std::size_t at = size == 0 ? 0 : data[0] % (size + 1);

  Outcome whole;
  DecodeWhole(whole, bytes, setup);
  CheckAnswers(whole.answers);
  Outcome split;
  DecodeSplit(split, bytes, at, setup);
  CheckSame(whole, split, "in two reads");
  Outcome one_by_one;
  DecodeByteByByte(one_by_one, bytes, setup);
  CheckSame(whole, one_by_one, "a byte a read");

  CheckEncoded(bytes);
  return 0;
}
