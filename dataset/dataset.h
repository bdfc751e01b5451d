#pragma once
// The dataset access library: options, dataset file names, the record-manager
// call and loader, and the file layer.
#include "dataset/options.h"
#include "dataset/naming.h"
#include "dataset/btrv.h"
#include "dataset/filelayer.h"
#include "dataset/filepair.h"
