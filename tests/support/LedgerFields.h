#pragma once
class MemTable;

// The delivery ledger's fields (calculated mark, Boolean, connection number,
// 16-bit year and month, store code) with the mark's calculation.
void addLedgerFields(MemTable& t);
