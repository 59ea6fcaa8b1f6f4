/*
 * Both calls share one process-wide record: the text read by getDispositions is kept there and
 * returned by returnDispositions unless a reply is set.
 */
#include "kvoigs.h"

#include <cstdlib>

kvoigs_exchange& kvoigs_host()
{
    static kvoigs_exchange exchange;
    return exchange;
}

void getDispositions(const char* text, int& d1, int& d2, int& d3, int& d4, int& d5, int& d6, int& d7, int& d8)
{
    kvoigs_exchange& host = kvoigs_host();
    ++host.gets;
    host.received = text ? text : "";
    int* values[] = {&d1, &d2, &d3, &d4, &d5, &d6, &d7, &d8};
    const char* at = host.received.c_str();
    for (int* value : values) {
        char* end = nullptr;
        const long read = std::strtol(at, &end, 10);
        // No number here ends the reading, so "1,,2" sets only the first value and the others keep
        // what they held.
        if (end == at)
            break;
        *value = static_cast<int>(read);
        at = *end == ',' ? end + 1 : end;
        if (*end != ',')
            break;
    }
}

void returnDispositions(int d1, int d2, int d3, int d4, int d5, int d6, int d7, int d8, std::string& text)
{
    kvoigs_exchange& host = kvoigs_host();
    ++host.returns;
    host.returned = {d1, d2, d3, d4, d5, d6, d7, d8};
    text = host.reply.empty() ? host.received : host.reply;
}
