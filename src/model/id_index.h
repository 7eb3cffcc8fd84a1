#pragma once

#include <QRandomGenerator>
#include <QString>
#include <QStringView>

#include <cstring>
#include <vector>

namespace moxiwell {

// Task id → a number, for the list rules that look every listed task up on each redraw.
// An open-addressing table over the caller's strings (which must outlive it) with a short
// multiplicative hash: ids are a dozen characters, and Qt's general string hash and
// node-based table cost more than the rest of a redraw. The hash is seeded once per process,
// so ids that arrive by sync cannot be chosen to collide.
class IdIndex {
public:
    explicit IdIndex(qsizetype expected)
    {
        size_t capacity = 16;
        while (capacity < size_t(expected) * 2)
            capacity *= 2;
        slots_.resize(capacity);
        mask_ = capacity - 1;
    }

    // Adds id → value unless id is present; true when added.
    bool insert(const QString& id, qsizetype value) { return insert(id, value, hash(id)); }
    // The same with the id's hash, computed once by the caller.
    bool insert(const QString& id, qsizetype value, quint64 h)
    {
        for (size_t i = h & mask_;; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (!s.key) {
                s = {h, value, &id};
                ++size_;
                if (size_ * 2 > slots_.size())
                    grow();
                return true;
            }
            if (s.hash == h && same(*s.key, id))
                return false;
        }
    }

    // The value of id, or -1.
    [[nodiscard]] qsizetype find(const QString& id) const { return find(id, hash(id)); }
    [[nodiscard]] qsizetype find(const QString& id, quint64 h) const
    {
        for (size_t i = h & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (!s.key)
                return -1;
            if (s.hash == h && same(*s.key, id))
                return s.value;
        }
    }

    [[nodiscard]] bool isEmpty() const { return size_ == 0; }

    // Two ids are the same: QString's own comparison goes through its general collating
    // code, which costs more than the rest of a comparison of two short ids.
    [[nodiscard]] static bool same(const QString& a, const QString& b)
    {
        return a.size() == b.size()
            && (a.constData() == b.constData()
                || std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(QChar))
                    == 0);
    }

    [[nodiscard]] static quint64 hash(QStringView id)
    {
        constexpr quint64 k = 0x9E3779B97F4A7C15ull;
        const char* p = reinterpret_cast<const char*>(id.data());
        size_t n = size_t(id.size()) * 2;
        quint64 h = seed() ^ (n * k);
        while (n >= 8) {
            quint64 w;
            std::memcpy(&w, p, 8);
            h = (h ^ w) * k;
            h ^= h >> 29;
            p += 8;
            n -= 8;
        }
        if (n > 0) {
            quint64 w = 0;
            std::memcpy(&w, p, n);
            h = (h ^ w) * k;
        }
        h ^= h >> 32;
        h *= k;
        return h ^ (h >> 29);
    }

private:
    struct Slot {
        quint64 hash = 0;
        qsizetype value = 0;
        const QString* key = nullptr;
    };

    static quint64 seed()
    {
        static const quint64 s = QRandomGenerator::system()->generate64() | 1;
        return s;
    }

    void grow()
    {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        mask_ = slots_.size() - 1;
        for (const Slot& s : old) {
            if (!s.key)
                continue;
            size_t i = s.hash & mask_;
            while (slots_[i].key)
                i = (i + 1) & mask_;
            slots_[i] = s;
        }
    }

    std::vector<Slot> slots_;
    size_t mask_ = 0;
    size_t size_ = 0;
};

} // namespace moxiwell
