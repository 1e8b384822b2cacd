// Where the end-to-end tests step into a session at its stages ("loading", "settling" and "captured", these two with
// the capture's limit, "capturing", and "warmedUp" once the capture of the first pixel has ended, however it ended), to
// end a check there as the user or Chrome would or to hold it up as a busy machine does; their copy of the extension
// replaces this file. Here nothing happens.
export function atStage() {}
