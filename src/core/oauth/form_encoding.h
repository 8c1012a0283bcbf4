#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace postvane {

// One name and value of a form or of an address's query.
struct FormField {
    std::string name;
    std::string value;
};
using FormFields = std::vector<FormField>;

// `text` as application/x-www-form-urlencoded writes it: letters, digits and
// "-._~" stay, a blank is "+", every other byte %XX.
std::string formEncoded(std::string_view text);

// The fields joined as a form body or query: name=value&name=value, each
// side formEncoded.
std::string formText(const FormFields& fields);

// The reverse of formEncoded: "+" is a blank, %XX its byte; a "%" without two
// hex digits stays as it is.
std::string formDecoded(std::string_view text);

// The fields of a query or form body ("a=1&b=2"), each side formDecoded. A
// part without "=" is a name with an empty value; empty parts are skipped.
FormFields formFieldsOf(std::string_view text);

// The value of the first field named `name`; none when there is none.
const std::string* formValue(const FormFields& fields, std::string_view name);

}  // namespace postvane
