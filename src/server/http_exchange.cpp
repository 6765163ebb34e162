/*
 * Helpers between raw HTTP text and the values routes work with: where a request came from, its
 * cookies and form fields, and text escaped for URLs. They are free functions that keep no state.
 * Header lookups go by lower-case names, as the request's map stores them, and malformed input is
 * kept as it stands or skipped instead of raising an error.
 */
#include "server/http_exchange.h"

#include <string_view>

std::string headerValue(const HttpRequest& request, const std::string& name) {
  const auto found = request.headers.find(name);
  return found == request.headers.end() ? std::string() : found->second;
}

std::string ownOrigin(const HttpRequest& request) {
  return std::string(request.secure ? "https://" : "http://") + headerValue(request, "host");
}

bool fromOwnSite(const HttpRequest& request, bool typedAddress) {
  const std::string site = headerValue(request, "sec-fetch-site");
  if (!site.empty() && site != "same-origin" && !(typedAddress && site == "none")) return false;
  const auto origin = request.headers.find("origin");
  return origin == request.headers.end() ||
         (request.headers.count("host") != 0 && origin->second == ownOrigin(request));
}

std::string percentEncoded(const std::string& text) {
  static const char* const Hex = "0123456789ABCDEF";
  std::string out;
  // The byte is made unsigned first: a negative char would index outside Hex. The byte 0xE5
  // becomes %E5.
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += Hex[byte >> 4];
      out += Hex[byte & 15];
    }
  }
  return out;
}

std::string pathSegment(const std::string& text) {
  static const char* const Hex = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // The percent sign is escaped too, so "a%2F" becomes "a%252F" and decodes back to the same
    // text.
    if (byte <= 0x20 || byte >= 0x7F || std::string_view("\"#<>?`{}%/").find(c) != std::string_view::npos) {
      out += '%';
      out += Hex[byte >> 4];
      out += Hex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

std::string wrongMethodText(const std::string& allowed) {
  // Names the first method alone: "GET, HEAD" gives "GET".
  return "このアドレスは " + allowed.substr(0, allowed.find(',')) + " でしか使えません。ページを開きなおしてください。";
}

std::vector<std::string> cookies(const HttpRequest& request, const std::string& name) {
  std::vector<std::string> values;
  const std::string text = headerValue(request, "cookie");
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find(';', begin);
    if (end == std::string::npos) end = text.size();
    std::string pair = text.substr(begin, end - begin);
    const size_t first = pair.find_first_not_of(' ');
    pair = first == std::string::npos ? "" : pair.substr(first);
    // The "=" belongs to the comparison, so "sid" does not match "sid2=x". For "a=1; b=2; a=3" the
    // name "a" gives "1" and "3".
    if (pair.rfind(name + "=", 0) == 0) values.push_back(pair.substr(name.size() + 1));
    begin = end + 1;
  }
  return values;
}

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::map<std::string, std::string> formFields(const std::string& body) {
  std::map<std::string, std::string> fields;
  if (body.size() > LongestFormBody) return fields;
  auto decoded = [](const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
      // An incomplete or non-hex escape stays as typed: "100%" is unchanged, while "%41+b" gives
      // "A b".
      if (text[i] == '+') {
        out += ' ';
      } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
        out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
        i += 2;
      } else {
        out += text[i];
      }
    }
    return out;
  };
  size_t begin = 0;
  while (begin <= body.size()) {
    size_t end = body.find('&', begin);
    if (end == std::string::npos) end = body.size();
    // Pairs are split before decoding, so an escaped & or = stays inside its value. In "a=1&b&a=2"
    // the later "a" wins and "b" is empty.
    const std::string pair = body.substr(begin, end - begin);
    const size_t equals = pair.find('=');
    if (!pair.empty())
      fields[decoded(pair.substr(0, equals))] = equals == std::string::npos ? "" : decoded(pair.substr(equals + 1));
    begin = end + 1;
  }
  return fields;
}
