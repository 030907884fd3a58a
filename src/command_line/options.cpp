#include "command_line/options.h"

namespace command_line {

namespace {

// The row that `argument` spells, or nullptr.
const Option* option_spelled(std::string_view argument) {
  for (const Option& o : options) {
    if (argument.size() == 2 && argument[0] == '-' && argument[1] == o.short_name) return &o;
    if (argument.starts_with("--") && argument.substr(2) == o.long_name) return &o;
  }
  return nullptr;
}

Verdict verdict_for(const Request& r) {
  if (r.help) return Verdict::show_help;
  if (r.version) return Verdict::show_version;
  return Verdict::run_session;
}

}  // namespace

Parsed parse(std::span<const std::string> arguments) {
  Parsed parsed;
  for (const std::string& argument : arguments) {
    const Option* o = option_spelled(argument);
    if (!o) {
      parsed.verdict = Verdict::usage_error;
      parsed.offending = argument;
      return parsed;
    }
    parsed.request.*(o->sets) = true;
  }
  parsed.verdict = verdict_for(parsed.request);
  return parsed;
}

}  // namespace command_line
