// Keep-alive pings and the close notice (written by the engine-core work).
