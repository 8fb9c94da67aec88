#pragma once

class QWidget;

namespace kx {

// The closing messages the import windows share.
void sayImportDone(QWidget* parent);       // "Importación finalizada correctamente"
void sayNothingImported(QWidget* parent);  // "No se importó ningún concurso"

}  // namespace kx
