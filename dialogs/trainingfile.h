#pragma once

class QWidget;
class TrainingStore;

// Writes store's training table to Data.xml, the former file kept as Data.bak. When that fails, a
// message box over parent names the file and the reason and lets the operator try again (Retry)
// or go on without the file (Close). True once the file is written. The table in memory stays as
// it is either way.
bool writeTrainingFile(TrainingStore &store, QWidget *parent);
