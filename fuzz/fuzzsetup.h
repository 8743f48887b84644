#pragma once

// Once per fuzz process: an application object for what asks for one, and no
// message output (the codecs' warnings on broken input would drown the run).
void setUpFuzzProcess();
