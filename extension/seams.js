// Where the end-to-end tests step into a session at its stages ("loading", "settling", "capturing"), to end a check
// there as the user or Chrome would; their copy of the extension replaces this file. Here nothing happens.
export function atStage() {}
