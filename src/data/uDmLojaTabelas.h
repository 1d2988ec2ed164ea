#pragma once
class MemTable;

// The fields of the store module's three tables, in declared order, with
// their sizes, labels and formats; the posting rules are the module's own.
void DeclararCfgConexao(MemTable& t);
// With the calculation of the tick lk_Checar from Checar.
void DeclararCfgConexaoEnviado(MemTable& t);
void DeclararCfgConexaoLoja01(MemTable& t);
