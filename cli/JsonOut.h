#pragma once
#include <nlohmann/json.hpp>
#include <string>

// One JSON object on one line. Text that is not valid UTF-8 (an unpaired
// surrogate kept from a data file) is shown with U+FFFD.
inline std::string JsonLine(const nlohmann::json& j)
{
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
