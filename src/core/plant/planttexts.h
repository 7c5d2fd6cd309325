#pragma once
// String-table numbers of the comparison, the commissioning sheet and the
// plant commands (1400 to 1459).
namespace ru::planttext {

enum : int {
    SheetTitle = 1400,
    Configuration = 1401,
    Date = 1402,
    ProgramVersion = 1403,
    CommunicationParameters = 1404,
    BankFiles = 1405,
    File = 1406,
    Length = 1407,
    DeviceChecksum = 1408,
    Sha256 = 1409,
    Signatures = 1410,
    ConfiguredBy = 1411,
    CommissionedBy = 1412,
    Name = 1413,
    Signature = 1414,
    Page = 1415,      // "Page " n
    PageOf = 1416,    // " of " total
    ByteUsage = 1417,
    Unused = 1418,
    UsedOnce = 1419,
    UsedMore = 1420,
    BeyondCount = 1421, // followed by the byte numbers
    NoRows = 1422,
    Enabled = 1423,
    NotEnabled = 1424,
    NoChoice = 1425,
    Faults = 1426,
    Product = 1427,
    Folder = 1428,
    Bytes = 1429,       // " bytes" after a length
    CompareAction = 1430,
    CompareHint = 1431,
    PrintSheetAction = 1432,
    PrintSheetHint = 1433,
    CompareTitle = 1434,
    Where = 1435,
    Note = 1436,
    SameValueSpelling = 1437,
    MnemonicOnly = 1438,
    NotInImages = 1439,
    Line = 1440,        // "line " n
    Missing = 1441,
    NoFile = 1442,
    NoRow = 1443,
    ImagesIdentical = 1444,
    ImagesDiffer = 1445, // followed by the file names
    ConfigurationsEqual = 1446,
    BanksFresh = 1447,
    BanksStale = 1448,
    PickSecond = 1449,
    Close = 1450,
    DoesNotCompile = 1451, // after the folder, before the compile's error
    Differences = 1452,    // followed by the count
    NotABank = 1453,       // before why
    SheetWritten = 1454,
    ByteCount = 1455,      // "byte count " n
    BytesDifferUnnamed = 1456, // after a count
};

} // namespace ru::planttext
