// The disposition exchange: a text read into eight values, written back as
// the host's reply or the text given.

#include "kvoigs.h"

#include <gtest/gtest.h>

TEST(Dispositions, TheTextIsReadIntoTheValuesItGivesAndComesBackAsTheReplyOrItself)
{
    kvoigs_exchange& host = kvoigs_host();
    host = kvoigs_exchange();
    int d[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    getDispositions("9,-1,0", d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
    EXPECT_EQ(std::vector<int>(d, d + 8), (std::vector<int>{9, -1, 0, 4, 5, 6, 7, 8}));
    std::string text;
    returnDispositions(d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], text);
    EXPECT_EQ(text, "9,-1,0");
    EXPECT_EQ(host.returned, (std::vector<int>{9, -1, 0, 4, 5, 6, 7, 8}));
    host.reply = "answered";
    returnDispositions(0, 0, 0, 0, 0, 0, 0, 0, text);
    EXPECT_EQ(text, "answered");
    // A text that is no list of numbers leaves the values alone.
    getDispositions("D", d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
    EXPECT_EQ(d[0], 9);
    getDispositions(nullptr, d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
    EXPECT_EQ(host.received, "");
    EXPECT_EQ(host.gets, 3);
    EXPECT_EQ(host.returns, 2);
}
