#include "platform/telnet_codec.hpp"

namespace tardex {

namespace {

// What the door does itself: it echoes, it never sends go-ahead, and it sends 8-bit data.
bool DoorOffers(unsigned char option) {
  return option == TelnetCodec::kEcho || option == TelnetCodec::kSuppressGoAhead ||
         option == TelnetCodec::kBinary;
}

// What the door lets the caller's terminal do: 8-bit data, no go-ahead, and tell its size.
bool DoorAccepts(unsigned char option) {
  return option == TelnetCodec::kBinary || option == TelnetCodec::kSuppressGoAhead ||
         option == TelnetCodec::kWindowSize;
}

void Say(std::string& out, unsigned char verb, unsigned char option) {
  out += static_cast<char>(TelnetCodec::kIac);
  out += static_cast<char>(verb);
  out += static_cast<char>(option);
}

// A subnegotiation longer than any the door reads is kept only this far.
constexpr std::size_t kLongestSubnegotiation = 64;

}  // namespace

std::string TelnetCodec::Greeting() {
  std::string out;
  for (unsigned char option : {kEcho, kSuppressGoAhead, kBinary}) {
    door_[option] = State::WantYes;
    Say(out, kWill, option);
  }
  for (unsigned char option : {kBinary, kWindowSize}) {
    caller_[option] = State::WantYes;
    Say(out, kDo, option);
  }
  return out;
}

// An answer goes out only when the option changes: a request for what is already so, or the
// other end's reply to the door's own request, is taken in silence.
void TelnetCodec::Command(unsigned char verb, unsigned char option, std::string& answers) {
  // WILL and WONT speak of the caller's side of an option, DO and DONT of the door's.
  struct Rule {
    unsigned char Verb;
    bool CallersSide;
    bool On;
    unsigned char Agree, Refuse;
  };
  static constexpr Rule kRules[] = {
      {kWill, true, true, kDo, kDont},
      {kWont, true, false, kDo, kDont},
      {kDo, false, true, kWill, kWont},
      {kDont, false, false, kWill, kWont},
  };
  for (const Rule& rule : kRules) {
    if (rule.Verb != verb) continue;
    State& state = rule.CallersSide ? caller_[option] : door_[option];
    if (!rule.On) {
      if (state == State::Yes) Say(answers, rule.Refuse, option);
      state = State::No;
    } else if (state == State::No) {
      const bool yes = rule.CallersSide ? DoorAccepts(option) : DoorOffers(option);
      if (yes) state = State::Yes;
      Say(answers, yes ? rule.Agree : rule.Refuse, option);
    } else {
      state = State::Yes;
    }
  }
}

void TelnetCodec::EndSubnegotiation() {
  if (sub_.size() == 5 && static_cast<unsigned char>(sub_[0]) == kWindowSize) {
    auto byte = [this](int i) { return static_cast<unsigned char>(sub_[i]); };
    window_ = WindowSize{byte(1) << 8 | byte(2), byte(3) << 8 | byte(4)};
  }
  sub_.clear();
}

// Enter is CR NUL or CR LF on the wire, and one CR for the door.
void TelnetCodec::Data(unsigned char c, std::string& data) {
  if (after_cr_) {
    after_cr_ = false;
    if (c == '\0' || c == '\n') return;
  }
  data += static_cast<char>(c);
  after_cr_ = text_mode_ && c == '\r';
}

void TelnetCodec::Decode(std::string_view in, std::string& data, std::string& answers) {
  data.reserve(data.size() + in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    // Plain data goes across in runs: a transfer is megabytes with an IAC here and there.
    if (parse_ == Parse::Data && !after_cr_) {
      std::size_t end = i;
      while (end < in.size() && static_cast<unsigned char>(in[end]) != kIac &&
             !(text_mode_ && in[end] == '\r'))
        ++end;
      data.append(in.substr(i, end - i));
      i = end;
      if (i == in.size()) break;
    }
    const char ch = in[i];
    const auto c = static_cast<unsigned char>(ch);
    switch (parse_) {
      case Parse::Data:
        if (c == kIac)
          parse_ = Parse::Command;
        else
          Data(c, data);
        continue;
      case Parse::Option:
        Command(verb_, c, answers);
        parse_ = Parse::Data;
        continue;
      case Parse::Sub:
        if (c == kIac)
          parse_ = Parse::SubCommand;
        else if (sub_.size() < kLongestSubnegotiation)
          sub_ += ch;
        continue;
      case Parse::SubCommand:
        if (c == kIac) {
          if (sub_.size() < kLongestSubnegotiation) sub_ += ch;
          parse_ = Parse::Sub;
          continue;
        }
        if (c == kSe) {
          EndSubnegotiation();
          parse_ = Parse::Data;
          continue;
        }
        // A terminal that never closes its subnegotiation: what follows IAC is a command.
        sub_.clear();
        break;
      case Parse::Command:
        break;
    }
    // IAC and the byte after it.
    if (c == kIac) {
      Data(c, data);
      parse_ = Parse::Data;
    } else if (c >= kWill) {
      verb_ = c;
      parse_ = Parse::Option;
    } else if (c == kSb) {
      sub_.clear();
      parse_ = Parse::Sub;
    } else {
      parse_ = Parse::Data;  // NOP, go-ahead, break, are-you-there and the rest: nothing to do
    }
  }
}

std::string TelnetCodec::Encode(std::string_view out) {
  std::string wire;
  wire.reserve(out.size() + out.size() / 64 + 8);
  std::size_t from = 0;
  while (from < out.size()) {
    const std::size_t iac = out.find(static_cast<char>(kIac), from);
    if (iac == std::string_view::npos) {
      wire.append(out.substr(from));
      break;
    }
    wire.append(out.substr(from, iac + 1 - from));
    wire += static_cast<char>(kIac);
    from = iac + 1;
  }
  return wire;
}

}  // namespace tardex
