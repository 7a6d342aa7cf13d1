// Settings in the page's address, named like kelvane-batch's options, so that
// `index.html?seed=42&fish-breed=3` is the run `kelvane-batch --seed 42 --fish-breed 3`
// prints; and the address of the run on the page ("link to this run").
//
// The address is read strictly, with the batch runner's ranges: a value that is not a
// whole number in its range, an unknown name or a name given twice is refused with a
// message that names it, and that setting keeps its default.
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

export const ADDRESS_NAMES = [...Object.keys(NUMBERS), ...SWITCHES];

function readNumber(name, text) {
  const [lowest, highest] = NUMBERS[name];
  if (!/^-?[0-9]+$/.test(text)) {
    return {problem: `'${text}' is not a whole number`};
  }
  const value = Number(text);
  if (!Number.isSafeInteger(value) || value < lowest || value > highest) {
    return {problem: `${text} is not in ${lowest}..${highest}`};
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
  return {problem: `'${text}' is neither 1 nor 0 (true or false)`};
}

// The settings given by a query string: {settings: {name: value}, problems: [text]}.
export function readAddress(search) {
  const settings = {};
  const problems = [];
  const seen = new Set();
  for (const [name, text] of new URLSearchParams(search)) {
    if (!ADDRESS_NAMES.includes(name)) {
      problems.push(`The address names '${name}', which is no setting here ` +
                    `(known: ${ADDRESS_NAMES.join(", ")}).`);
      continue;
    }
    if (seen.has(name)) {
      problems.push(`The address gives ${name} more than once; the default is kept.`);
      delete settings[name];
      continue;
    }
    seen.add(name);
    const reading = SWITCHES.includes(name) ? readSwitch(text) : readNumber(name, text);
    if (reading.problem) {
      problems.push(`${name} in the address: ${reading.problem}; the default is kept.`);
    } else {
      settings[name] = reading.value;
    }
  }
  return {settings, problems};
}

// The address of a run: its seed and the settings that differ from their defaults.
// settings: {name: value} with every name of NUMBERS but the seed, and the two switches.
export function runAddress(base, seed, settings, defaults) {
  const query = new URLSearchParams({seed: String(seed)});
  for (const name of Object.keys(NUMBERS)) {
    if (name !== "seed" && settings[name] !== defaults[name]) {
      query.set(name, String(settings[name]));
    }
  }
  for (const name of SWITCHES) {
    if (settings[name]) {
      query.set(name, "1");
    }
  }
  return `${base}?${query}`;
}
