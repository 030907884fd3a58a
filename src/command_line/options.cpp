#include "command_line/options.h"

#include <algorithm>
#include <vector>

namespace command_line {

namespace {

// The row that `argument` spells, and the value that a long spelling
// carries after "=" (nullopt when it carries none).
struct Spelled {
  const Option* option = nullptr;
  std::optional<std::string_view> attached;
};

Spelled option_spelled(std::string_view argument) {
  for (const Option& o : options) {
    if (o.short_name != '\0' && argument.size() == 2 && argument[0] == '-' &&
        argument[1] == o.short_name)
      return {&o, std::nullopt};
    if (!argument.starts_with("--")) continue;
    std::string_view rest = argument.substr(2);
    if (rest == o.long_name) return {&o, std::nullopt};
    if (o.takes_value() && rest.starts_with(o.long_name) && rest.size() > o.long_name.size() &&
        rest[o.long_name.size()] == '=')
      return {&o, rest.substr(o.long_name.size() + 1)};
  }
  return {};
}

// The number the text spells within the range, or nullopt. Only decimal
// digits count: no sign, no space, no other base.
std::optional<int> value_in_range(std::string_view text, const ValueRange& range) {
  if (text.empty()) return std::nullopt;
  long long n = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    n = n * 10 + (ch - '0');
    if (n > range.most) return std::nullopt;  // also keeps a long run of digits from overflowing
  }
  if (n < range.least) return std::nullopt;
  return static_cast<int>(n);
}

Verdict verdict_for(const Request& r) {
  if (r.help) return Verdict::show_help;
  if (r.version) return Verdict::show_version;
  return Verdict::run_session;
}

Parsed refused(UsageFault fault, const Option* option, std::string_view offending) {
  Parsed parsed;
  parsed.verdict = Verdict::usage_error;
  parsed.fault = fault;
  parsed.option = option;
  parsed.offending = std::string(offending);
  return parsed;
}

// Whether the option of that long name stands on the line.
bool given(const std::vector<const Option*>& seen, std::string_view long_name) {
  return std::any_of(seen.begin(), seen.end(),
                     [&](const Option* o) { return o->long_name == long_name; });
}

// The first option, in the table's order, that lacks what it needs or
// stands with what it excludes.
std::optional<Parsed> clash(const std::vector<const Option*>& seen) {
  for (const Option& o : options) {
    if (!given(seen, o.long_name)) continue;
    if (!o.needs.empty() && !given(seen, o.needs))
      return refused(UsageFault::needs_other, &o, o.needs);
    for (std::string_view other : o.excludes)
      if (!other.empty() && given(seen, other))
        return refused(UsageFault::excludes_other, &o, other);
  }
  return std::nullopt;
}

}  // namespace

Parsed parse(std::span<const std::string> arguments) {
  Parsed parsed;
  std::vector<const Option*> seen;
  for (std::size_t a = 0; a < arguments.size(); ++a) {
    const std::string& argument = arguments[a];
    Spelled spelled = option_spelled(argument);
    const Option* o = spelled.option;
    if (!o) return refused(UsageFault::unknown_argument, nullptr, argument);
    seen.push_back(o);
    if (!o->takes_value()) {
      parsed.request.*(o->sets) = true;
      continue;
    }
    std::string_view text;
    if (spelled.attached) {
      text = *spelled.attached;
    } else if (a + 1 < arguments.size()) {
      text = arguments[++a];
    } else {
      return refused(UsageFault::missing_value, o, "");
    }
    if (spelled.attached && text.empty()) return refused(UsageFault::missing_value, o, "");
    if (o->text) {
      std::optional<std::string>& field = parsed.request.*(o->text);
      if (field) return refused(UsageFault::given_twice, o, "");
      if (text.empty()) return refused(UsageFault::missing_value, o, "");
      field = std::string(text);
      continue;
    }
    std::optional<int>& field = parsed.request.*(o->value);
    if (field) return refused(UsageFault::given_twice, o, "");
    field = value_in_range(text, o->range);
    if (!field) return refused(UsageFault::bad_value, o, text);
  }
  if (std::optional<Parsed> refusal = clash(seen)) return *refusal;
  parsed.verdict = verdict_for(parsed.request);
  return parsed;
}

}  // namespace command_line
