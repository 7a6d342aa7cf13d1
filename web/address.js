// Settings in the page's address, named like kelvane-batch's options, so that
// `index.html?seed=42&fish-breed=3` is the run `kelvane-batch --seed 42 --fish-breed 3`
// prints; and the address of the run on the page (the address bar and "link to this run").
//
// The address is read strictly, with the batch runner's ranges: a value that is not a
// whole number in its range, an unknown name or a name given twice is refused with a
// message that names it, and that setting keeps its default (the seed: one is drawn).
//
// A run's address holds the seed and the settings its population was placed with. An
// edit changed since then is carried as `edited-NAME`: opening the address places the
// same population and then shows the edit as it was changed.
const INT32_MAX = 2 ** 31 - 1;

// Numbers: [lowest, highest]. The breeding ages and the fasting time live in one byte.
const NUMBERS = {
  "seed": [0, 2 ** 32 - 1],
  "fish-percent": [1, INT32_MAX],
  "shark-percent": [1, INT32_MAX],
  "fish-breed": [2, 255],
  "shark-breed": [2, 255],
  "fasting": [1, 255],
  "step-width": [1, INT32_MAX],
  "delay": [-(2 ** 31), INT32_MAX],
};
// Switches: given alone or as 1/true to turn on, 0/false to turn off.
const SWITCHES = ["variant2", "no-stop"];
// The settings of the placement that can be changed afterwards; the page's own pace
// settings (delay, step width) are carried as they are.
export const PLACED_NAMES = ["fish-percent", "shark-percent", "fish-breed", "shark-breed",
                             "fasting", "variant2", "no-stop"];
const EDITED = "edited-";
// The page's own switches: the page without its panel for a course page.
const PAGE_SWITCHES = ["embed"];

export const ADDRESS_NAMES = [...Object.keys(NUMBERS), ...SWITCHES,
                              ...PLACED_NAMES.map((name) => EDITED + name), ...PAGE_SWITCHES];

// A name or a value as a message shows it: a long one is cut, so that an address of
// thousands of characters neither widens the page nor hides the rest of the message.
const SHOWN_LENGTH = 40;
function shown(text) {
  return text.length > SHOWN_LENGTH ? `${text.slice(0, SHOWN_LENGTH)}… (${text.length} characters)`
                                    : text;
}

function readNumber(name, text) {
  const [lowest, highest] = NUMBERS[name];
  if (!/^-?[0-9]+$/.test(text)) {
    return {problem: `'${shown(text)}' is not a whole number`};
  }
  const value = Number(text);
  if (!Number.isSafeInteger(value) || value < lowest || value > highest) {
    return {problem: `${shown(text)} is not in ${lowest}..${highest}`};
  }
  return {value};
}

function readSwitch(text) {
  if (text === "" || text === "1" || text === "true") {
    return {value: true};
  }
  if (text === "0" || text === "false") {
    return {value: false};
  }
  return {problem: `'${shown(text)}' is neither 1 nor 0 (true or false)`};
}

function baseName(name) {
  return name.startsWith(EDITED) ? name.slice(EDITED.length) : name;
}

function read(name, text) {
  const base = baseName(name);
  return SWITCHES.includes(base) || PAGE_SWITCHES.includes(base) ? readSwitch(text)
                                                                 : readNumber(base, text);
}

// The pairs of a query string as typed: a '+' stays a '+' (it is no space in a number), and
// a malformed %-escape is kept as it stands.
function pairs(search) {
  const decode = (text) => {
    try {
      return decodeURIComponent(text);
    } catch {
      return text;
    }
  };
  return search.replace(/^\?/, "").split("&").filter((part) => part !== "").map((part) => {
    const at = part.indexOf("=");
    return at < 0 ? [decode(part), ""] : [decode(part.slice(0, at)), decode(part.slice(at + 1))];
  });
}

// The settings given by a query string: {settings: {name: value}, edited: {name: value},
// problems: [text]}; one message for each name at fault, however often it is given.
export function readAddress(search) {
  const settings = {};
  const edited = {};
  const problems = [];
  const given = new Map();  // name: how often
  const unknown = new Set();
  for (const [name] of pairs(search)) {
    given.set(name, (given.get(name) ?? 0) + 1);
  }
  for (const [name, text] of pairs(search)) {
    const kept = name === "seed" ? "a seed is drawn at random" : "the default is kept";
    if (!ADDRESS_NAMES.includes(name)) {
      if (!unknown.has(name)) {
        unknown.add(name);
        problems.push(`The address names '${shown(name)}', which is no setting here ` +
                      `(known: ${ADDRESS_NAMES.filter((known) => !known.startsWith(EDITED)).join(", ")}).`);
      }
      continue;
    }
    if (given.get(name) > 1) {
      if (given.get(name) !== Infinity) {
        problems.push(`The address gives ${name} more than once (${given.get(name)} times); ${kept}.`);
        given.set(name, Infinity);
      }
      continue;
    }
    const reading = read(name, text);
    if (reading.problem) {
      problems.push(`${name} in the address: ${reading.problem}; ${kept}.`);
    } else if (name.startsWith(EDITED)) {
      edited[baseName(name)] = reading.value;
    } else {
      settings[name] = reading.value;
    }
  }
  return {settings, edited, problems};
}

// The address of a run: its seed, the settings it was placed with that differ from their
// defaults, the edits changed since (`edited`, by name) and the page's own settings
// (`page`: delay, step width and the embed switch, left out at their defaults).
export function runAddress(base, seed, placed, edited, page, defaults) {
  const query = new URLSearchParams({seed: String(seed)});
  const add = (name, value) => {
    if (SWITCHES.includes(baseName(name)) || PAGE_SWITCHES.includes(name)) {
      if (value || name.startsWith(EDITED)) {
        query.set(name, value ? "1" : "0");
      }
    } else if (name.startsWith(EDITED) || value !== defaults[name]) {
      query.set(name, String(value));
    }
  };
  for (const name of PLACED_NAMES) {
    add(name, placed[name]);
  }
  for (const name of PLACED_NAMES) {
    if (name in edited) {
      add(EDITED + name, edited[name]);
    }
  }
  for (const [name, value] of Object.entries(page)) {
    add(name, value);
  }
  return `${base}?${query}`;
}
