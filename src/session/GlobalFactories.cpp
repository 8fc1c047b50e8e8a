/*
 * Defines the process-wide factory and session-manager pointers, each starting as nullptr until
 * the application object sets it.
 */
#include "session/GlobalFactories.h"

TConvertSessionObjectFactory* SessionObjectFactory = nullptr;
TDBObjectFactory* SourceDBObjectFactory = nullptr;
TDBObjectFactory* DestDBObjectFactory = nullptr;
TDBConvertObjectFactory* SourceConvertObjectFactory = nullptr;
TDBConvertObjectFactory* DestConvertObjectFactory = nullptr;
TSessionManager* AppSessionManager = nullptr;
