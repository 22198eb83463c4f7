// The vehicle table, its ID -> plate view, its plate and device indexes and the status
// table against the ordered maps they stand for: every step of a case is done to both,
// and then every lookup, the walks and the views must agree.
#include "CarInfo.h"
#include "CarStatusTable.h"
#include "CarTable.h"
#include "SimFleet.h"
#include "SocketManager.h"
#include "TestThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each call makes a separate record, so comparing pointers later tells the first record filed
// under an ID from a second one with the same ID.
CarPtr Car(const std::string& id, const std::string& plate) {
    auto car = std::make_shared<CCarInfo>();
    car->m_strCarID = id;
    car->m_strPlate = plate;
    return car;
}

// The sizes and the walks in order of a table and the plain map agree, each entry read
// as VALUE reads it.
template <class Table, class Plain, class Value>
void ExpectSameWalk(const Table& table, const Plain& plain, Value value, const std::string& step) {
    // A failed ASSERT returns from this helper only, which is why callers that go on to use both
    // containers compare the sizes again themselves.
    ASSERT_EQ(table.size(), plain.size()) << step;
    EXPECT_EQ(table.empty(), plain.empty()) << step;
    // The decltype expression is never run, so an empty map does no harm here. VALUE has to return
    // a plain value, since a vector cannot hold references.
    std::vector<decltype(value(*plain.begin()))> walked, expected;
    // Both walks are collected whole and compared as sequences, so an entry out of key order fails
    // just as a missing one does.
    for (const auto& entry : table) walked.push_back(value(entry));
    for (const auto& entry : plain) expected.push_back(value(entry));
    EXPECT_EQ(walked, expected) << step;
}

// The table and the plain map, changed together.
struct Pair {
    CCarTable table;
    std::map<std::string, CarPtr> plain;
    // Built on the table, which is declared first and so exists by then. Nothing in this struct
    // fills the view; it has to follow the table by itself.
    CIdToPlateView plates {table};

    // The same pointer goes into both containers, so Check can compare records by identity. An ID
    // already present keeps its first record, and both sides must report that nothing was added.
    void File(const std::string& id, const std::string& plate) {
        CarPtr car = Car(id, plate);
        const bool added = table.emplace(id, car).second;
        EXPECT_EQ(added, plain.emplace(id, car).second) << "emplace " << id;
    }
    // Unlike File, this replaces the record of an ID that is already there, and the plate view
    // must then show the new record's plate.
    void Assign(const std::string& id, CarPtr car) {
        table[id] = car;
        plain[id] = car;
    }
    void Erase(const std::string& id) { EXPECT_EQ(table.erase(id), plain.erase(id)) << "erase " << id; }
    // Erases through an iterator and compares the entry that erase hands back, which must be the
    // next one in ID order. With 0 to 39 filed, removing 39 gives the end and then removing 37
    // gives 38.
    void EraseFound(const std::string& id) {
        auto it = table.find(id);
        auto p = plain.find(id);
        ASSERT_EQ(it == table.end(), p == plain.end()) << id;
        // Absent on both sides, so there is nothing to erase; an end iterator must not be passed
        // to erase.
        if (p == plain.end()) return;
        auto next = table.erase(it);
        auto plainNext = plain.erase(p);
        // An end iterator cannot be read, so it is turned into a marker text that no ID in these
        // cases equals.
        EXPECT_EQ(next == table.end() ? std::string("<end>") : next->first,
                  plainNext == plain.end() ? std::string("<end>") : plainNext->first);
    }
    void Clear() {
        table.clear();
        plain.clear();
    }

    // Lookups of every key in PROBE, the walks, and the view.
    void Check(const std::vector<std::string>& probe, const std::string& step) {
        ExpectSameWalk(table, plain, [](const auto& entry) { return entry.first; }, step);
        ASSERT_EQ(table.size(), plain.size()) << step;
        // The last entry may be read only when there is one.
        if (!plain.empty()) {
            EXPECT_EQ(table.rbegin()->first, plain.rbegin()->first) << step;
        }

        std::map<std::string, std::string> plainPlates;
        // Entries without a record have no plate and are left out of the expected view: with one
        // vehicle filed and one entry made by [], the table counts two and the view one.
        for (const auto& [id, car] : plain)
            if (car) plainPlates[id] = car->m_strPlate;
        std::map<std::string, std::string> viewed;
        for (const auto& [id, plate] : plates) viewed[id] = plate;
        EXPECT_EQ(viewed, plainPlates) << step;
        EXPECT_EQ(plates.size(), plainPlates.size()) << step;

        for (const std::string& id : probe) {
            auto p = plain.find(id);
            auto it = table.find(id);
            ASSERT_EQ(it == table.end(), p == plain.end()) << step << " find " << id;
            EXPECT_EQ(table.count(id), plain.count(id)) << step << " " << id;
            // Get gives null for an absent ID and also for an entry without a record; count, find
            // and at tell the two apart.
            EXPECT_EQ(table.Get(id), p == plain.end() ? nullptr : p->second) << step << " " << id;
            if (p != plain.end()) {
                EXPECT_EQ(it->first, id);
                EXPECT_EQ(it->second, p->second) << step << " " << id;
                EXPECT_EQ(table.at(id), p->second);
            } else {
                EXPECT_THROW(table.at(id), std::out_of_range) << step << " " << id;
            }
            // The view is looked up by vehicle ID, and an entry without a record must be as absent
            // here as an ID that was not filed, down to the exception from at.
            auto q = plainPlates.find(id);
            auto v = plates.find(id);
            ASSERT_EQ(v == plates.end(), q == plainPlates.end()) << step << " plate of " << id;
            EXPECT_EQ(plates.count(id), plainPlates.count(id)) << step << " " << id;
            if (q != plainPlates.end()) {
                EXPECT_EQ(v->first, id);
                EXPECT_EQ(v->second, q->second) << step << " " << id;
                EXPECT_EQ(plates.at(id), q->second);
            } else {
                EXPECT_THROW(plates.at(id), std::out_of_range) << step << " " << id;
            }
        }
    }
};

// The speed serves as a mark that tells records apart. The values used below lie between -499 and
// 4999, so the cast to 16 bits loses nothing.
CCarStatusRecord Status(int speed, const std::string& company = "公司") {
    CCarStatusRecord r;
    r.m_nSpeed = static_cast<std::int16_t>(speed);
    r.m_strText1 = company;
    return r;
}

// The status table beside the ordered map of status records the link kept.
struct Both {
    CCarStatusTable table;
    std::map<std::string, CCarStatusRecord> plain;

    void File(const std::string& id, int speed) {
        // When the ID is already there, the iterator must point at the existing entry, so its key
        // is checked whether or not something was added.
        const auto [it, added] = table.emplace(id, Status(speed));
        EXPECT_EQ(added, plain.emplace(id, Status(speed)).second) << id;
        EXPECT_EQ(it->first, id);
    }
    // For an absent ID, [] makes a default record first. The change is written straight through
    // the result, so the table must hand out the stored record and not a copy.
    void Touch(const std::string& id, int speed) {
        table[id].m_nSpeed = static_cast<std::int16_t>(speed);
        plain[id].m_nSpeed = static_cast<std::int16_t>(speed);
    }
    void Clear() {
        table.clear();
        plain.clear();
    }

    void Check(const std::vector<std::string>& probe, const std::string& step) {
        // The key is copied into a std::string so that both walks yield pairs of one type that can
        // be compared.
        ExpectSameWalk(table, plain, [](const auto& e) { return std::make_pair(std::string(e.first), int(e.second.m_nSpeed)); },
                       step);
        ASSERT_EQ(table.size(), plain.size()) << step;
        // The const reference selects the read-only forms of find, end and at, while count and Get
        // are called on the table itself.
        const CCarStatusTable& readOnly = table;
        for (const std::string& id : probe) {
            auto p = plain.find(id);
            auto it = readOnly.find(id);
            ASSERT_EQ(it == readOnly.end(), p == plain.end()) << step << " find " << id;
            EXPECT_EQ(table.count(id), plain.count(id)) << step << " " << id;
            EXPECT_EQ(table.Get(id) != nullptr, p != plain.end()) << step << " " << id;
            if (p == plain.end()) {
                EXPECT_THROW(readOnly.at(id), std::out_of_range) << step << " " << id;
                // An absent ID has no entry to compare or to walk on from.
                continue;
            }
            EXPECT_EQ(it->first, id);
            EXPECT_EQ(it->second.m_nSpeed, p->second.m_nSpeed) << step << " " << id;
            // The addresses must be equal, not just the contents: both calls have to lead to the
            // one stored record.
            EXPECT_EQ(&table.at(id), table.Get(id)) << step << " " << id;
            // Walking on from a found entry goes on in ID order.
            ++it;
            ++p;
            // From the last entry both iterators must reach the end together, and this is settled
            // before either is read.
            ASSERT_EQ(it == readOnly.end(), p == plain.end()) << step << " after " << id;
            if (p != plain.end()) {
                EXPECT_EQ(it->first, p->first) << step << " after " << id;
            }
        }
    }
};

// Adding to 10000000 keeps the IDs at eight digits for the numbers used here, so text order equals
// number order: 10000009 comes before 10000010, whereas plain 9 would come after 10.
std::string Id(int n) { return std::to_string(10000000 + n); }

// A named list of steps to run on one fixture; the name goes into the failure messages.
template <class Fixture>
struct Case {
    const char* name;
    std::function<void(Fixture&)> run;
};

// Each case on a fixture of its own, checked before and after its steps.
template <class Fixture>
void RunCases(const std::vector<Case<Fixture>>& cases, const std::vector<std::string>& probe) {
    for (const Case<Fixture>& c : cases) {
        Fixture t;
        // The first check runs each probe against an empty table, where every lookup must miss and
        // every walk must end at once.
        t.Check(probe, std::string(c.name) + " (empty)");
        c.run(t);
        t.Check(probe, c.name);
    }
}

// The table with its plate and device indexes, filed as the link files a list
// record, beside the plain maps the link kept before: plate -> ID and device -> ID,
// the vehicle filed last winning a shared text, emptied with the table. A vehicle
// erased from the table takes its entries along where they are still its own.
struct Filed {
    CCarTable table;
    // Each index is bound to the table and to the record field that gives its texts. Both are
    // declared after the table because they are built on it.
    CCarTextIndex plates {table, &CCarInfo::m_strPlate};
    CCarTextIndex devices {table, &CCarInfo::m_strDeviceID};
    std::map<std::string, CarPtr> plainCars;
    std::map<std::string, std::string> plainPlates, plainDevices;

    // The table comes first, as the indexes file the entry through its iterator. A refused ID
    // returns before the indexes are touched, so the second record's plate and device leave no
    // trace. An empty device is not filed, but an empty plate is.
    void File(const std::string& id, const std::string& plate, const std::string& device = "") {
        CarPtr car = Car(id, plate);
        car->m_strDeviceID = device;
        const auto [it, added] = table.emplace(id, car);
        ASSERT_EQ(added, plainCars.emplace(id, car).second) << "file " << id;
        if (!added) return;
        plates.File(it);
        // Plain assignment lets the last vehicle win: filing 9 and then 2 under one plate leaves
        // the plate with 2.
        plainPlates[plate] = id;
        if (device.empty()) return;
        devices.File(it);
        plainDevices[device] = id;
    }
    // On the tested side only the table is told of the removal, so the indexes must drop their
    // entries through it. The plain maps are brought to the same state by hand.
    void Erase(const std::string& id) {
        auto p = plainCars.find(id);
        if (p != plainCars.end()) {
            // Drops a text only while it still names this vehicle. If 1 and then 2 were filed
            // under plate A, erasing 1 leaves A with 2; erasing 2 removes A altogether and does
            // not hand it back to 1.
            auto own = [&](std::map<std::string, std::string>& m, const std::string& text) {
                auto e = m.find(text);
                if (e != m.end() && e->second == id) m.erase(e);
            };
            // The texts are read from the record before its entry is erased, since p is invalid
            // afterwards.
            own(plainPlates, p->second->m_strPlate);
            own(plainDevices, p->second->m_strDeviceID);
            plainCars.erase(p);
        }
        table.erase(id);
    }
    // Only the table itself is cleared on the tested side; both indexes must come out empty with
    // it.
    void Clear() {
        table.clear();
        plainCars.clear();
        plainPlates.clear();
        plainDevices.clear();
    }

    // Compares one index with its plain map in three ways: the whole walk, the lookup of each
    // probe text, and a single step onward from each hit.
    static void Agree(const CCarTextIndex& index, const std::map<std::string, std::string>& plain,
                      const std::vector<std::string>& probe, const std::string& step) {
        ExpectSameWalk(index, plain, [](const auto& e) { return std::pair<std::string, std::string>(e.first, e.second); },
                       step);
        for (const std::string& text : probe) {
            auto p = plain.find(text);
            auto it = index.find(text);
            ASSERT_EQ(it == index.end(), p == plain.end()) << step << " find " << text;
            EXPECT_EQ(index.count(text), plain.count(text)) << step << " " << text;
            if (p == plain.end()) {
                EXPECT_THROW(index.at(text), std::out_of_range) << step << " " << text;
                continue;
            }
            EXPECT_EQ(it->first, text) << step;
            EXPECT_EQ(it->second, p->second) << step << " " << text;
            EXPECT_EQ(index.at(text), p->second) << step << " " << text;
            // Walking on from a found entry goes on in text order.
            ++it;
            ++p;
            ASSERT_EQ(it == index.end(), p == plain.end()) << step << " after " << text;
            if (p != plain.end()) {
                EXPECT_EQ(it->first, p->first) << step << " after " << text;
            }
        }
    }
    // Of the vehicles only the number is compared here, because the cases run on Pair already
    // compare the records one by one.
    void Check(const std::vector<std::string>& probe, const std::string& step) {
        ASSERT_EQ(table.size(), plainCars.size()) << step;
        Agree(plates, plainPlates, probe, step + " plates");
        Agree(devices, plainDevices, probe, step + " devices");
    }
};


}  // namespace

TEST(CarTable, AgreesWithTheOrderedMapStepByStep) {
    const std::vector<Case<Pair>> cases = {
        {"filed", [](Pair& t) { for (int n : {5, 1, 9, 3}) t.File(Id(n), "P" + std::to_string(n)); }},
        {"filed twice keeps the first", [](Pair& t) { t.File(Id(1), "A"); t.File(Id(1), "B"); }},
        {"empty and odd IDs", [](Pair& t) { t.File("", "none"); t.File(" 7 ", "blank"); t.File("沪A", "gbk"); }},
        {"re-plated by a new record under the ID",
         [](Pair& t) { t.File(Id(2), "old"); t.Assign(Id(2), Car(Id(2), "new")); }},
        {"record-less entry made by []", [](Pair& t) { t.File(Id(1), "A"); (void)t.table[Id(4)]; t.plain[Id(4)]; }},
        {"removed by ID, present and absent",
         [](Pair& t) {
             for (int n = 0; n < 40; ++n) t.File(Id(n), "P");
             // Removes 0, 3, 6 and so on up to 39, which is 14 of the 40. The erase of 99 after it
             // must report zero on both sides.
             for (int n = 0; n < 40; n += 3) t.Erase(Id(n));
             t.Erase(Id(99));
         }},
        {"removed through find", [](Pair& t) {
             for (int n = 0; n < 40; ++n) t.File(Id(n), "P");
             for (int n = 39; n >= 0; n -= 2) t.EraseFound(Id(n));
             t.EraseFound(Id(99));
         }},
        {"cleared and refilled", [](Pair& t) {
             for (int n = 0; n < 300; ++n) t.File(Id(n), "A" + std::to_string(n));
             t.Clear();
             // 150 to 299 return with new plates, while 0 to 149 must stay gone after the clear.
             for (int n = 150; n < 500; ++n) t.File(Id(n), "B" + std::to_string(n));
         }},
        {"grown past several sizes then emptied one by one", [](Pair& t) {
             // 7 and 5000 share no factor, so each of the 5000 IDs is filed exactly once but out
             // of order; the factor 3 does the same for the removal. One more vehicle then goes
             // into the emptied table.
             for (int n = 0; n < 5000; ++n) t.File(Id(n * 7 % 5000), "P");
             for (int n = 0; n < 5000; ++n) t.Erase(Id(n * 3 % 5000));
             t.File(Id(1), "again");
         }},
    };
    // Id(5000) is filed by no case, so at least one lookup misses even in the fullest table.
    std::vector<std::string> probe = {"", " 7 ", "沪A", Id(99), Id(5000)};
    for (int n = 0; n < 500; ++n) probe.push_back(Id(n));
    RunCases(cases, probe);
}

TEST(CarTable, PlateAndDeviceIndexesAgreeWithTheMapsTheLinkKept) {
    const std::vector<Case<Filed>> cases = {
        {"filed", [](Filed& t) { for (int n : {5, 1, 9, 3}) t.File(Id(n), "P" + std::to_string(n), "D" + std::to_string(n)); }},
        {"no device, empty plate", [](Filed& t) { t.File(Id(1), "A"); t.File(Id(2), "", "D2"); t.File(Id(3), "C", ""); }},
        {"a shared plate goes to the vehicle filed last",
         [](Filed& t) { t.File(Id(9), "沪A1", "D9"); t.File(Id(2), "沪A1", "D2"); t.File(Id(5), "B", "D5"); }},
        {"a shared device goes to the vehicle filed last",
         [](Filed& t) { t.File(Id(1), "A", "D"); t.File(Id(7), "B", "D"); t.File(Id(3), "C", "D"); }},
        {"an ID filed again keeps its first record",
         [](Filed& t) { t.File(Id(1), "A", "D1"); t.File(Id(1), "B", "D2"); }},
        {"the winner of a shared plate erased",
         [](Filed& t) { t.File(Id(1), "A", "D"); t.File(Id(2), "A", "D"); t.Erase(Id(2)); t.File(Id(3), "B"); }},
        {"the loser of a shared plate erased",
         [](Filed& t) { t.File(Id(1), "A", "D"); t.File(Id(2), "A", "D"); t.Erase(Id(1)); t.Erase(Id(9)); }},
        {"cleared and refilled, vehicles re-plated and given other devices", [](Filed& t) {
             for (int n = 0; n < 300; ++n) t.File(Id(n), "A" + std::to_string(n), "D" + std::to_string(n));
             t.Clear();
             // Plates now repeat after 200 vehicles, so A50 is filed by 250 and again by 450,
             // which keeps it. Devices move up by one: vehicle 150 had D150 before the clear and
             // has D151 now.
             for (int n = 150; n < 500; ++n) t.File(Id(n), "A" + std::to_string(n % 200), "D" + std::to_string(n + 1));
         }},
        {"grown past several sizes, then half erased", [](Filed& t) {
             // Three vehicles share each plate. P4 belongs to 28, 1028 and 2028, all even, so it
             // vanishes with them; P5 was last filed by 2035, which is odd and stays.
             for (int n = 0; n < 3000; ++n) t.File(Id(n * 7 % 3000), "P" + std::to_string(n % 1000), "D" + std::to_string(n));
             for (int n = 0; n < 3000; n += 2) t.Erase(Id(n));
         }},
    };
    // One list of texts probes both indexes, so a plate that turned up among the devices would
    // show as well.
    std::vector<std::string> probe = {"", "A", "B", "C", "D", "沪A1", "none"};
    for (int n = 0; n < 600; ++n) {
        probe.push_back("A" + std::to_string(n));
        probe.push_back("P" + std::to_string(n));
        probe.push_back("D" + std::to_string(n));
    }
    RunCases(cases, probe);
}

// Random filing, erasing and clearing over a few plates and devices that many
// vehicles share.
TEST(CarTable, PlateAndDeviceIndexesAgreeUnderRandomChanges) {
    Filed t;
    // The fixed seed makes a failing run repeatable.
    std::mt19937 random(11);
    std::vector<std::string> probe;
    for (int n = 0; n < 60; ++n) {
        probe.push_back("P" + std::to_string(n));
        probe.push_back("D" + std::to_string(n));
    }
    for (int step = 0; step < 20000; ++step) {
        // 400 vehicles over 60 plates and 60 devices make shared texts, and so lost and regained
        // entries, the normal case.
        const std::string id = Id(static_cast<int>(random() % 400));
        switch (random() % 6) {
        case 0: case 1: case 2:
            t.File(id, "P" + std::to_string(random() % 60), random() % 3 ? "D" + std::to_string(random() % 60) : "");
            break;
        case 3: case 4: t.Erase(id); break;
        // Clearing needs this draw on one of seven steps (5, 3005 and so on), so it stays rare and
        // the table has time to fill.
        case 5: if (step % 3000 == 5) t.Clear(); break;
        }
        if (step % 2000 == 0) t.Check(probe, "step " + std::to_string(step));
    }
    t.Check(probe, "end");
}

// Random filing, re-filing and removal over a small set of IDs, so erased entries
// leave runs of neighbours in the index that must stay reachable.
TEST(CarTable, AgreesWithTheOrderedMapUnderRandomChanges) {
    Pair t;
    std::mt19937 random(7);
    std::vector<std::string> probe;
    for (int n = 0; n < 700; ++n) probe.push_back(Id(n));
    for (int step = 0; step < 40000; ++step) {
        const std::string id = Id(static_cast<int>(random() % 700));
        switch (random() % 8) {
        // The step number in the plate makes each record distinct, so a second filing that wrongly
        // replaced the first would show up in the plate view too.
        case 0: case 1: case 2: t.File(id, "P" + std::to_string(step)); break;
        case 3: t.Assign(id, Car(id, "R" + std::to_string(step))); break;
        case 4: case 5: t.Erase(id); break;
        case 6: t.EraseFound(id); break;
        case 7: if (step % 5000 == 7) t.Clear(); break;
        }
        if (step % 4000 == 0) t.Check(probe, "step " + std::to_string(step));
    }
    t.Check(probe, "end");
}

// The parse thread files the fleet and the table is cleared and filled again while a
// reader under the table lock looks vehicles up: every vehicle found is the one filed
// under its ID, with its own plate.
TEST(CarTable, ReaderUnderTheTableLockSeesOnlyWholeEntriesWhileTheLinkFillsAndClears) {
    // The records, IDs and expected plates are prepared before the reader starts, so both threads
    // work from finished lists.
    CSimFleet fleet(3000, 1);
    std::vector<std::string> records, ids;
    std::map<std::string, std::string> plateOf;
    for (const SimVehicle& v : fleet.Vehicles()) {
        records.push_back(fleet.ListRecord(v));
        ids.push_back(v.id);
        plateOf[v.id] = v.plate;
    }
    CSocketManager link(0, 4096);
    std::atomic<bool> done {false};
    std::atomic<long> found {0}, wrong {0};
    CTestThread reader([&] {
        std::mt19937 random(3);
        while (!done) {
            const std::string& id = ids[random() % ids.size()];
            // The lock is taken anew for each lookup and released at the end of the turn, on
            // continue as well, which lets the filling thread in between. The iterators below are
            // good only while it is held.
            CCarTableLock lock(link);
            auto it = link.m_mapCarList.find(id);
            auto plate = link.m_mapIdToPlate.find(id);
            // A vehicle present in one of the two but not in the other would be a half-made entry.
            if ((it == link.m_mapCarList.end()) != (plate == link.m_mapIdToPlate.end())) ++wrong;
            // Not finding a vehicle is no error, as the table is being filled or has just been
            // cleared.
            if (it == link.m_mapCarList.end()) continue;
            ++found;
            const std::string& expected = plateOf.at(id);
            // Goes back from the plate and the device to the ID, so the indexes are checked
            // against the table under the same lock.
            auto back = link.m_mapPlateToId.find(expected);
            auto device = link.m_mapDeviceToCar.find(id);  // the stand-in's devices carry the vehicle's ID
            if (it->second->m_strCarID != id || it->second->m_strPlate != expected || plate->second != expected ||
                back == link.m_mapPlateToId.end() || back->second != id || device == link.m_mapDeviceToCar.end() ||
                device->second != id)
                ++wrong;
        }
    }, [&done] { done = true; });
    // Four fillings with a clear after each of the first three; the last filling stays for the
    // counts at the end.
    for (int round = 0; round < 4; ++round) {
        for (const std::string& r : records)
            ASSERT_EQ(link.SaveCarLastInfo_0x50(reinterpret_cast<const BYTE*>(r.data()), static_cast<int>(r.size())), 1);
        for (std::size_t n = 0; n < ids.size(); n += 97) ASSERT_EQ(link.FindCar(ids[n])->m_strPlate, plateOf[ids[n]]);
        if (round < 3) link.ClearCarData();
    }
    // The maps are read without the lock from here on, so the reader has to be finished. Its loop
    // ends only through done, which the second function given to the thread sets.
    reader.Join();
    EXPECT_EQ(wrong.load(), 0);
    // Without at least one hit, zero wrong entries would prove nothing.
    EXPECT_GT(found.load(), 0);
    EXPECT_EQ(link.GetCarCount(), ids.size());
    EXPECT_EQ(link.m_mapIdToPlate.size(), ids.size());
    EXPECT_EQ(link.m_mapPlateToId.size(), ids.size());
    EXPECT_EQ(link.m_mapDeviceToCar.size(), ids.size());
}

TEST(CarStatusTable, AgreesWithTheOrderedMapStepByStep) {
    const std::vector<Case<Both>> cases = {
        {"filed out of order", [](Both& t) { for (int n : {5, 1, 9, 3}) t.File(Id(n), n); }},
        {"filed twice keeps the first", [](Both& t) { t.File(Id(1), 10); t.File(Id(1), 20); }},
        {"empty and odd IDs", [](Both& t) { t.File("", 1); t.File(" 7 ", 2); t.File("沪A", 3); }},
        {"made by [] and changed through it", [](Both& t) { t.File(Id(1), 1); t.Touch(Id(4), 40); t.Touch(Id(1), 11); }},
        {"cleared and refilled", [](Both& t) {
             for (int n = 0; n < 300; ++n) t.File(Id(n), n);
             t.Clear();
             // Negative speeds mark the second filling: vehicle 200 must show -200 and not the 200
             // it had before the clear.
             for (int n = 150; n < 500; ++n) t.File(Id(n), -n);
         }},
        {"grown past several blocks and index sizes", [](Both& t) {
             for (int n = 0; n < 5000; ++n) t.File(Id(n * 7 % 5000), n);
         }},
    };
    std::vector<std::string> probe = {"", " 7 ", "沪A", Id(99), Id(5000)};
    for (int n = 0; n < 500; ++n) probe.push_back(Id(n));
    RunCases(cases, probe);
}

// A record found stays where it is while the table grows: the parse thread keeps the
// one it updates, and a window keeps what it found while it reads under the lock.
TEST(CarStatusTable, RecordsStayInPlaceWhileOthersAreFiled) {
    CCarStatusTable table;
    std::mt19937 random(5);
    std::map<std::string, CCarStatusRecord*> kept;
    for (int n = 0; n < 20000; ++n) {
        // Random IDs land all over the ID order, so the table grows between kept records and not
        // just behind them.
        const std::string id = Id(static_cast<int>(random() % 1000000));
        const auto [it, added] = table.emplace(id, Status(n % 300));
        // Only a newly added record is noted, about one in fifty; the addresses are compared again
        // after all 20000 filings.
        if (added && n % 50 == 0) kept[id] = &it->second;
    }
    for (const auto& [id, record] : kept) EXPECT_EQ(table.Get(id), record) << id;
}
