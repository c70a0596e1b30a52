#include "platform/LocaleFormats.h"

#include <langinfo.h>

std::string LocaleShortDateFormat()
{
    const char* format = ::nl_langinfo(D_FMT);
    return format ? std::string(format) : std::string();
}

std::string LocaleDateTimeFormat()
{
    const char* format = ::nl_langinfo(D_T_FMT);
    return format && *format ? std::string(format) : std::string("%c");
}
