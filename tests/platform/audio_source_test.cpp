/*
 * Feeds a chunker with buffers of 4 a table of push sizes and checks which buffers come out at
 * once and what is left for flush. The bytes are numbered, so comparing the joined output with the
 * input shows a lost or misplaced one.
 */
#include "platform/audio_source.h"

#include <gtest/gtest.h>

using moxiwell::PcmChunker;

TEST(PcmChunker, CutsIntoWholeBuffersAndKeepsTheTail)
{
    struct Case {
        const char* name;
        QList<int> pushes;      // sizes pushed in order
        QList<int> buffers;     // sizes of every buffer handed out
        int tail;               // size left for flush
    };
    const Case cases[] = {
        {"less than one buffer", {3}, {}, 3},
        {"exactly one", {4}, {4}, 0},
        {"several in one push", {9}, {4, 4}, 1},
        {"built from pieces", {3, 3, 3}, {4, 4}, 1},
        {"empty pushes", {0, 4, 0}, {4}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pushes of 3, 3 and 3 give nothing, then one buffer with 2 bytes kept, then a second
        // buffer with 1 byte kept for flush.
        PcmChunker chunker(4);
        QList<int> sizes;
        QByteArray all;
        QByteArray out;
        char next = 0;
        for (int n : c.pushes) {
            QByteArray data;
            for (int i = 0; i < n; ++i)
                data.append(next++);
            all.append(data);
            for (const QByteArray& b : chunker.push(data)) {
                sizes.append(int(b.size()));
                out.append(b);
            }
        }
        EXPECT_EQ(sizes, c.buffers);
        const QByteArray tail = chunker.flush();
        EXPECT_EQ(tail.size(), c.tail);
        EXPECT_EQ(out + tail, all); // nothing lost, nothing reordered
        EXPECT_TRUE(chunker.flush().isEmpty());
    }
}
