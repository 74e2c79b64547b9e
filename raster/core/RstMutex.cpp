/*
 * Defines the shared mutexes; constinit makes the compiler reject start-up initialisation.
 */
#include "raster/core/RstMutex.h"

constinit RstMutex rst_status_mutex;
constinit RstMutex rst_ccitt_tables_mutex;
constinit RstMutex rst_pdf_mutex;
constinit RstMutex rst_jpeg_table_mutex;
