#pragma once
// The host's IGES translator, as far as the STEP batch entry shares its
// disposition settings: the disposition text of a batch command is read into
// eight values before a transfer and written back from them after it.
//
// The text is up to eight integers separated by commas ("1,0,2"); values it
// lacks are left as they are. What comes back is the text a test or the host
// set as the reply, else the text given last.

#include <string>
#include <vector>

#define KVOIGS_API __attribute__((visibility("default")))

KVOIGS_API void getDispositions(const char* text, int& d1, int& d2, int& d3, int& d4, int& d5, int& d6, int& d7,
                                int& d8);
KVOIGS_API void returnDispositions(int d1, int d2, int d3, int d4, int d5, int d6, int d7, int d8,
                                   std::string& text);

// The host's side: the reply text (empty: echo), and what the two calls received.
struct KVOIGS_API kvoigs_exchange {
    std::string reply;
    std::string received;      // the text getDispositions was given
    std::vector<int> returned; // the eight values returnDispositions was given
    int gets = 0;
    int returns = 0;
};
KVOIGS_API kvoigs_exchange& kvoigs_host();
