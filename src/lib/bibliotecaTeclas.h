#pragma once

extern bool vTecladoDesabilitar;

// Blocks (true) or releases (false) keyboard and mouse input to the program.
void TecladoDesabilitar(bool pTavarTeclas);
