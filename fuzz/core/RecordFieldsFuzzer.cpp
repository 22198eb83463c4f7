// Every record-field reader walked over arbitrary records, the way the parsers do.
#include "CarInfo.h"
#include "CarStatusItem.h"
#include "RecordFieldReader.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte chooses the record length; the rest is the record, copied so
    // that a read past its end is caught.
    std::vector<BYTE> record(data + 1, data + size);
    int length = static_cast<int>(record.size());
    CCarInfo car;
    CCarStatusItem item;
    // The first byte sets the starting offset, 0 to 7: 0x0B gives 3. A record no longer than that
    // offset skips the loop.
    int cursor = data[0] % 8;
    double n1, n2, d1, d2;
    std::string t1, t2;
    while (cursor < length) {
        int before = cursor;
        // The byte under the cursor picks the reader and is not consumed first, so the reader
        // starts on it too: 0x0A is 10, and 10 % 9 = 1 runs ReadCarPosition.
        switch (record[cursor] % 9) {
        case 0: CRecordFieldReader::ReadZString(record.data(), cursor, length); break;
        case 1: CRecordFieldReader::ReadCarPosition(record.data(), cursor, length, &car); break;
        case 2: CRecordFieldReader::ReadLatLngValues(record.data(), cursor, length, n1, n2, d1, d2, t1, t2); break;
        case 3: CRecordFieldReader::ReadBinaryLatLng(record.data(), cursor, length, &car); break;
        case 4: CRecordFieldReader::ReadThirdPosition(record.data(), cursor, length, &car); break;
        case 5: CRecordFieldReader::ReadFourthPosition(record.data(), cursor, length, &car); break;
        case 6: CRecordFieldReader::ReadStatusPosition(record.data(), cursor, length, &item); break;
        case 7:
            // The loop condition is not checked between these three reads, so each gets whatever
            // cursor the one before it left, with length as its bound.
            ReadFixedString(record.data(), 14, cursor, length);
            CRecordFieldReader::ReadWordAt(record.data(), cursor, length);
            CRecordFieldReader::ReadDwordAt(record.data(), cursor, length);
            break;
        default: {
            std::string text = ReadFixedString(record.data(), 14, cursor, length);
            CompareTime(text, "20170101000000", 100);
            std::string left, right;
            CRecordFieldReader::SplitAt(text, ",", left, right);
        }
        }
        // A reader that leaves the cursor in place or moves it back would repeat forever; forcing
        // one byte of progress limits the walk to at most length passes.
        if (cursor <= before) cursor = before + 1;
    }
    // One car serves the whole walk, so these calls run on whatever the readers left in it.
    std::string tip;
    car.BuildTipText(tip);
    CRecordFieldReader::ParseDdmmValue(car.m_dLatDM, TRUE);
    CRecordFieldReader::ParseDdmmValue(car.m_dLngDM, FALSE);
    return 0;
}
